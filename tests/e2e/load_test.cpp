// Twenty doors on one BBS, all started at once in the same directory and
// each played to the end by its own caller on loopback: every door ends
// with exit code 0 and SCORES.DAT holds exactly the ten best scores.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "play_game.h"
#include "support/dos_text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDoors = 20;
constexpr int kScoreKinds = 4;  // callers score 0, 1, 2 and 3 levels, five of each
// A record is a two-byte score, one length byte and a name field of 255 bytes: 2 + 1 + 255 = 258.
constexpr int kRecordSize = 258;

std::string callerName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "Caller %02d", i + 1);
  return name;
}

// The table is expected to hold names in capitals. The inner cast keeps toupper defined where char
// is signed and a byte is above 127.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A DOOR.SYS for a remote caller on COM1 at 38400 with ANSI.
std::string doorSys(const std::string& name) {
  return DoorSys{.comPort = "COM1:", .baudRate = "38400", .node = "1", .userName = name, .location = "Springfield",
                 .phone = "555-0100", .securityLevel = "20", .minutesLeft = "60", .graphics = "GR", .alias = name,
                 .errorCorrecting = "N", .blank = "0"}
      .text();
}

struct Entry {
  int score;
  std::string name;
  // Best score first, then by name. With the tie broken by name, two lists of the same entries
  // sort into the same order and can be compared with ==.
  bool operator<(const Entry& other) const {
    return score != other.score ? score > other.score : name < other.name;
  }
  bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& e, std::ostream* out) { *out << e.score << " " << e.name; }

// One door and its caller. The door cannot be copied, so neither can a Node, and its caller's
// thread works on it by reference.
struct Node {
  LoopbackDoor door;
  int target = 0;
  std::string why;  // empty when the caller played to the end
};

// Runs in a thread of its own and touches only its node. A failure is left in why as text, for the
// main thread to report with the caller's name after the join.
void playToTheEnd(Node& node) {
  std::string why;
  if (!playGame(node.door, node.target, why)) {
    node.why = why;
    return;
  }
  node.door.type("3");
  if (!node.door.waitFor("Thank you for playing", 60 * 1000)) node.why = "no thank-you screen";
}

TEST(Load, TwentyDoorsAtOnceKeepTheTenBestScores) {
  char pattern[] = "/tmp/parrotone-load-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir(pattern);
  // Held by pointer, since a Node cannot be moved when the vector grows.
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < kDoors; ++i) {
    const std::string node = "node" + std::to_string(i + 1);
    writeFile(dir / node / "DOOR.SYS", doorSys(callerName(i)));
    writeFile(dir / (node + ".cfg"),
              DoorConfig{.dropDir = node, .bbsName = "Load Test BBS", .sysopName = "The Sysop"}.text());
    nodes.push_back(std::make_unique<Node>());
    // The targets run 0, 1, 2, 3, 0 and so on; 20 doors over 4 kinds give five callers for each
    // score.
    nodes.back()->target = i % kScoreKinds;
    ASSERT_TRUE(nodes.back()->door.start(dir.string(), {node + ".cfg"}, (dir / (node + ".log")).string()));
  }
  const std::string dropFileBefore = readFile(dir / "node1" / "DOOR.SYS");

  // The callers start only once every door is running. Each must be joined before why is read or
  // waitExit is called, as the threads use the same nodes.
  std::vector<std::thread> callers;
  for (auto& node : nodes) callers.emplace_back(playToTheEnd, std::ref(*node));
  for (std::thread& caller : callers) caller.join();

  std::vector<Entry> scores;
  for (int i = 0; i < kDoors; ++i) {
    Node& node = *nodes[static_cast<size_t>(i)];
    EXPECT_EQ(node.why, "") << callerName(i) << "; log: " << readFile(dir / ("node" + std::to_string(i + 1) + ".log"));
    EXPECT_EQ(node.door.waitExit(30 * 1000), 0) << callerName(i);
    scores.push_back({node.target, upper(callerName(i))});
  }
  std::sort(scores.begin(), scores.end());

  const std::string file = readFile(dir / "SCORES.DAT");
  ASSERT_EQ(file.size(), 10u * kRecordSize);
  std::vector<Entry> table;
  for (size_t at = 0; at < file.size(); at += kRecordSize) {
    // Low byte first: 03 00 reads as 3. Without the uint8_t casts, a byte above 127 would be
    // sign-extended and spoil the other half.
    const int score = static_cast<int16_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8);
    table.push_back({score, file.substr(at + 3, static_cast<uint8_t>(file[at + 2]))});
  }
  // The file's own order is checked by score alone, because callers with equal scores may have
  // been saved in any order. Only then is the table sorted by name as well.
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const Entry& a, const Entry& b) { return a.score > b.score; }));
  std::sort(table.begin(), table.end());
  // Targets of 3 belong to Caller 04, 08, 12, 16 and 20, targets of 2 to Caller 03, 07, 11, 15 and
  // 19; the callers with 1 or 0 must have dropped out.
  const std::vector<Entry> best(scores.begin(), scores.begin() + 10);  // five 3s and five 2s: no ties at the cut
  EXPECT_EQ(table, best);
  EXPECT_EQ(readFile(dir / "node1" / "DOOR.SYS"), dropFileBefore);

  std::error_code ignored;
  // After a failure the directory stays, with the doors' logs and the score file.
  if (!HasFailure()) fs::remove_all(dir, ignored);
}

}  // namespace
