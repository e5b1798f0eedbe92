// The game host on loopback with three callers at once: each gives a name,
// plays one game to a score of its own and returns to the BBS.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/telnet_caller.h"

namespace {

using Clock = std::chrono::steady_clock;

// The milliseconds left until deadline, for a wait that ends when what it
// waits for arrives.
int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

std::string hostBinary() {
  std::string door = PARROTONE_BINARY;
  return door.substr(0, door.rfind('/') + 1) + "parrotone-host";
}

// parrotone-host in a directory of its own, on a free loopback port.
class GameHost {
 public:
  GameHost(const std::string& dir, int nodes) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::string door = std::string("--door=") + PARROTONE_BINARY;
      std::string dirOption = "--dir=" + dir;
      std::string nodesOption = "--nodes=" + std::to_string(nodes);
      execl(hostBinary().c_str(), "parrotone-host", "--listen=127.0.0.1:0", nodesOption.c_str(),
            door.c_str(), dirOption.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* banner = fdopen(out[0], "r");
    char line[512] = {};
    if (banner && std::fgets(line, sizeof line, banner)) {
      std::string text = line;
      size_t at = text.find("127.0.0.1:");
      if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 10);
    }
    if (banner) std::fclose(banner);
  }
  ~GameHost() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Cell {
  int x, y;
};
// The key faces of the keypad, by digit.
const Cell kFaces[10] = {{0, 0},   {26, 18}, {40, 18}, {54, 18}, {26, 14},
                         {40, 14}, {54, 14}, {26, 10}, {40, 10}, {54, 10}};

// What one caller saw and did.
struct CallReport {
  bool greeted = false;
  bool versionShown = false;
  int levelsAnswered = 0;
  bool menuInPlace = false;   // the frame's corners and the option lines where they belong
  bool boardInPlace = false;  // the keypad grid around the key faces
  bool tableInPlace = false;
  std::vector<std::string> tableRows;  // the high-score table's ten rows
  bool thanked = false;
  bool finished = false;
  std::string lastScreen;
};

// Plays as a person would: answers the name prompt, the pause prompt and
// the menu, repeats the computer's sequence for `score` levels, then types
// a wrong digit, reads the high-score table and quits.
class Player {
 public:
  Player(int port, std::string name, int score) : port_(port), name_(std::move(name)), score_(score) {}

  CallReport play() {
    caller_.watcher = [this] { watchBoard(); };
    if (!caller_.connect(port_)) return report_;
    const auto deadline = Clock::now() + std::chrono::seconds(180);
    while (Clock::now() < deadline && caller_.pump(msUntil(deadline))) step();
    report_.finished = caller_.closed() && report_.thanked;
    report_.lastScreen = caller_.dump();
    return report_;
  }

 private:
  enum class Stage { Name, Pause, Menu, Game, Missed, Table, End };

  void step() {
    switch (stage_) {
      case Stage::Name:
        if (caller_.screenContains("What is your name?")) {
          report_.greeted = true;
          caller_.type(name_ + "\r\n");
          stage_ = Stage::Pause;
        }
        break;
      case Stage::Pause:
        if (caller_.screenContains("= pause =")) {
          report_.versionShown = caller_.screenContains("Parrotone v1.0.");
          caller_.type("\r");
          stage_ = Stage::Menu;
        }
        break;
      case Stage::Menu:
        if (caller_.screenContains("-=OPTIONS MENU=-") && caller_.screenContains("(4) Play Parrotone!")) {
          report_.menuInPlace = menuInPlace();
          caller_.type(played_ ? "3" : "4");
          stage_ = played_ ? Stage::End : Stage::Game;
        }
        break;
      case Stage::Game:
        if (yourTurn_ && !answered_) answer();
        break;
      case Stage::Missed:
        if (caller_.screenContains("(PRESS ENTER)") && !caller_.screenContains("USERNAME")) {
          caller_.type("\r");
          stage_ = Stage::Table;
        }
        break;
      case Stage::Table:
        // The ten entries follow the frame, the last ending in its score.
        if (caller_.screenContains("USERNAME") && std::isdigit(static_cast<unsigned char>(caller_.at(51, 19)))) {
          report_.tableInPlace = caller_.row(7).substr(24, 30) == "USERNAME                 SCORE" &&
                                 caller_.row(21).substr(32, 13) == "(PRESS ENTER)";
          for (int y = 10; y <= 19; ++y) report_.tableRows.push_back(caller_.row(y).substr(25, 30));
          played_ = true;
          caller_.type("\r");
          stage_ = Stage::Menu;
        }
        break;
      case Stage::End:
        if (caller_.screenContains("Thank you for playing")) report_.thanked = true;
        break;
    }
  }

  // After every byte: which turn the label names, and each key face that
  // lights up during the computer's turn.
  void watchBoard() {
    if (stage_ != Stage::Game) return;
    std::string label = caller_.row(22).substr(31, 17);
    if (label == "(Computer's Turn)" && yourTurn_) {
      yourTurn_ = false;
      sequence_.clear();
    } else if (label == "   (Your Turn)   " && !yourTurn_) {
      yourTurn_ = true;
      answered_ = false;
    }
    for (int digit = 1; digit <= 9; ++digit) {
      char face = caller_.at(kFaces[digit].x, kFaces[digit].y);
      bool lit = face == '0' + digit;
      if (lit && !lit_[digit] && !yourTurn_) sequence_ += static_cast<char>('0' + digit);
      lit_[digit] = lit;
    }
  }

  bool menuInPlace() const {
    return caller_.at(19, 8) == '\xC9' && caller_.at(61, 20) == '\xBC' &&
           caller_.row(10).substr(32, 16) == "-=OPTIONS MENU=-" &&
           caller_.row(13).substr(29, 23) == "(1) Product Information";
  }

  bool boardInPlace() const {
    return caller_.at(19, 8) == '\xC9' && caller_.at(33, 12) == '\xCE' && caller_.at(61, 20) == '\xBC' &&
           caller_.at(25, 10) == '\xB3' && caller_.at(55, 18) == '\xB3';
  }

  void answer() {
    if (report_.levelsAnswered == 0) report_.boardInPlace = boardInPlace();
    answered_ = true;
    ++report_.levelsAnswered;
    if (report_.levelsAnswered <= score_) {
      caller_.type(sequence_);
      return;
    }
    char right = sequence_.empty() ? '1' : sequence_[0];
    caller_.type(std::string(1, right == '9' ? '1' : static_cast<char>(right + 1)));
    stage_ = Stage::Missed;
  }

  int port_;
  std::string name_;
  int score_;
  TelnetCaller caller_;
  CallReport report_;
  Stage stage_ = Stage::Name;
  bool played_ = false;
  bool yourTurn_ = true;  // until the first computer's turn
  bool answered_ = true;
  bool lit_[10] = {};
  std::string sequence_;
};

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// name -> score for every record of a SCORES.DAT.
std::map<std::string, int> readScores(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, int> scores;
  for (size_t at = 0; at + 258 <= bytes.size(); at += 258) {
    int score = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    std::string name = bytes.substr(at + 3, static_cast<uint8_t>(bytes[at + 2]));
    if (!name.empty()) scores[name] = score;
  }
  return scores;
}

std::string tableRow(const std::string& name, int score) {
  std::string row = upper(name);
  row.resize(25, ' ');
  return row + std::to_string(score);
}

struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/parrotone-host-XXXXXX";
    path = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDir() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
};

}  // namespace

TEST(GameHost, ThreeCallersPlayAtOnceAndShareTheScores) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  GameHost host(dir.path, 3);
  ASSERT_GT(host.port(), 0);

  struct Entry {
    std::string name;
    int score;
  };
  const std::vector<Entry> callers = {{"Alice Apple", 1}, {"Bob Brown", 2}, {"Carol Cook", 3}};
  std::vector<CallReport> reports(callers.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < callers.size(); ++i)
    threads.emplace_back([&, i] { reports[i] = Player(host.port(), callers[i].name, callers[i].score).play(); });
  for (std::thread& t : threads) t.join();

  for (size_t i = 0; i < callers.size(); ++i) {
    SCOPED_TRACE(callers[i].name);
    const CallReport& report = reports[i];
    EXPECT_TRUE(report.greeted);
    EXPECT_TRUE(report.versionShown);
    EXPECT_EQ(report.levelsAnswered, callers[i].score + 1);
    EXPECT_TRUE(report.menuInPlace);
    EXPECT_TRUE(report.boardInPlace);
    EXPECT_TRUE(report.tableInPlace);
    // The table each caller saw holds that caller's own game.
    std::string own = tableRow(callers[i].name, callers[i].score);
    bool seen = false;
    for (const std::string& row : report.tableRows) seen = seen || row.rfind(own, 0) == 0;
    EXPECT_TRUE(seen) << report.lastScreen;
    EXPECT_TRUE(report.finished) << report.lastScreen;
  }

  std::map<std::string, int> scores = readScores(dir.path + "/SCORES.DAT");
  for (const Entry& entry : callers) EXPECT_EQ(scores[upper(entry.name)], entry.score) << entry.name;
}

TEST(GameHost, CallerBeyondTheLastNodeIsToldAllNodesAreBusy) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  GameHost host(dir.path, 1);
  ASSERT_GT(host.port(), 0);

  TelnetCaller first, second;
  ASSERT_TRUE(first.connect(host.port()));
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline && !first.screenContains("What is your name?") && first.pump(msUntil(deadline))) {
  }
  ASSERT_TRUE(first.screenContains("Parrotone, node 1 of 1"));

  ASSERT_TRUE(second.connect(host.port()));
  deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline && second.pump(msUntil(deadline))) {  // to the host's hang-up
  }
  EXPECT_TRUE(second.screenContains("Sorry, all nodes are busy. Please call again later.")) << second.dump();
}
