// The game host on loopback with three callers at once: each gives a name,
// plays one game to a score of its own and returns to the BBS.
#include <fcntl.h>
#include <pty.h>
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
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/game_host_process.h"
#include "e2e/telnet_caller.h"
#include "support/door_process.h"

namespace {

// Reads from the caller's connection until the host hangs up.
void pumpToHangUp(TelnetCaller& caller) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline && caller.pump(msUntil(deadline))) {
  }
}

// Pumps until the caller's screen shows text; true if it came.
bool pumpUntil(TelnetCaller& caller, const std::string& text) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!caller.screenContains(text))
    if (Clock::now() >= deadline || !caller.pump(msUntil(deadline))) return caller.screenContains(text);
  return true;
}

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
  using Connect = std::function<bool(TelnetCaller&)>;
  // A telnet caller who gives the name at the host's prompt.
  Player(int port, std::string name, int score)
      : connect_([port](TelnetCaller& caller) { return caller.connect(port); }), name_(std::move(name)), score_(score) {}
  // A caller whose name the connection carries (an RLogin client's).
  Player(Connect connect, int score) : connect_(std::move(connect)), score_(score), stage_(Stage::Pause) {}

  CallReport play() {
    caller_.watcher = [this] { watchBoard(); };
    if (!connect_(caller_)) return report_;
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

  Connect connect_;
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

std::string tableRow(const std::string& name, int score) {
  std::string row = upper(name);
  row.resize(25, ' ');
  return row + std::to_string(score);
}

}  // namespace

TEST(GameHost, ThreeCallersPlayAtOnceAndShareTheScores) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  GameHost host(dir.path, 3, {"--per-address=3"});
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

// Debian's rlogin client in a pty, its terminal an xterm, as a BBS's menu
// runs it: the handshake names the caller and the BBS, the host takes
// UTF-8 for the xterm, and the game runs to the score table.
TEST(GameHost, RloginClientPlaysAGameUnderTheNameItCarries) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  GameHost host(dir.path, 2, {"--rlogin=127.0.0.1:0"});
  const int rloginPort = host.portAfter("rlogin on");
  ASSERT_GT(rloginPort, 0) << host.log();

  pid_t client = -1;
  Player player(
      [&](TelnetCaller& caller) {
        winsize size{25, 80, 0, 0};
        int master = -1;
        client = forkpty(&master, nullptr, nullptr, &size);
        if (client == 0) {
          setenv("TERM", "xterm-256color", 1);
          const std::string port = std::to_string(rloginPort);
          execlp("rlogin", "rlogin", "-l", "[HPB]Rita Ray", "-p", port.c_str(), "127.0.0.1", static_cast<char*>(nullptr));
          _exit(127);
        }
        if (client < 0) return false;
        caller.attach(master, true);
        return true;
      },
      2);
  const CallReport report = player.play();
  if (client > 0) waitpid(client, nullptr, 0);

  EXPECT_TRUE(report.versionShown) << report.lastScreen;
  EXPECT_EQ(report.levelsAnswered, 3);
  EXPECT_TRUE(report.menuInPlace);
  EXPECT_TRUE(report.boardInPlace);
  EXPECT_TRUE(report.tableInPlace);
  bool seen = false;
  for (const std::string& row : report.tableRows) seen = seen || row.rfind(tableRow("Rita Ray", 2), 0) == 0;
  EXPECT_TRUE(seen) << report.lastScreen;
  EXPECT_TRUE(report.finished) << report.lastScreen;
  EXPECT_EQ(readScores(dir.path + "/SCORES.DAT")["RITA RAY"], 2);
  std::ifstream config(dir.path + "/nodes/1/door.cfg");
  std::string line;
  for (int n = 0; n < 3; ++n) std::getline(config, line);
  EXPECT_EQ(line, "HPB\r");  // the door's BBS name for this call
  const std::string log = host.log();
  EXPECT_TRUE(std::regex_search(log, std::regex("node 1: rlogin connection from 127\\.0\\.0\\.1:\\d+\n")));
  EXPECT_TRUE(std::regex_search(log, std::regex("node 1: 127\\.0\\.0\\.1:\\d+ plays as \"Rita Ray\" for BBS \\[HPB\\], "
                                                "UTF-8: terminal type \"xterm-256color\" is a Unix terminal")))
      << log;
}

// Two callers on one node: the first plays (and leaves from the menu), the
// second is refused; the log says so, line by line, with times.
TEST(GameHost, LogsEachCallAndEachRefusalWithItsReason) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  GameHost host(dir.path, 1);
  ASSERT_GT(host.port(), 0);

  TelnetCaller first, second;
  ASSERT_TRUE(first.connect(host.port()));
  ASSERT_TRUE(pumpUntil(first, "What is your name?"));
  EXPECT_TRUE(first.screenContains("Parrotone, node 1 of 1"));

  ASSERT_TRUE(second.connect(host.port()));
  pumpToHangUp(second);
  EXPECT_TRUE(second.screenContains("Sorry, all nodes are busy. Please call again later.")) << second.dump();

  first.type("Night Owl\r\n");
  ASSERT_TRUE(pumpUntil(first, "= pause ="));
  first.type("\r");
  ASSERT_TRUE(pumpUntil(first, "(4) Play Parrotone!"));
  first.type("3");
  pumpToHangUp(first);
  ASSERT_TRUE(host.waitForLog("ended"));
  EXPECT_EQ(WEXITSTATUS(host.stop()), 0);

  const std::string log = host.log();
  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d parrotone-host\[\d+\]: )";
  const std::string peer = R"(127\.0\.0\.1:\d+)";
  const std::vector<std::string> lines = {
      "listening on 127\\.0\\.0\\.1:\\d+ \\(nodes: 1, per address: 2, game directory: .+\\)",
      "node 1: telnet connection from " + peer,
      "telnet connection from " + peer + " refused: all 1 nodes are busy",
      "node 1: " + peer + " plays as \"Night Owl\", CP437: the terminal named no type within 1 s",
      "node 1: call from " + peer + " ended, exit code 0, \\d+\\.\\d minutes online",
      "stopping on SIGTERM: 0 calls to end",
      "stopped",
  };
  std::string pattern;
  for (const std::string& line : lines) pattern += stamp + line + "\n";
  EXPECT_TRUE(std::regex_match(log, std::regex(pattern))) << log;
}

// One address may hold --per-address connections; a caller that never says
// a thing (not even a telnet answer) is hung up after --silence-limit.
TEST(GameHost, CapsConnectionsPerAddressAndHangsUpOnSilence) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  GameHost host(dir.path, 4, {"--per-address=1", "--silence-limit=1"});
  ASSERT_GT(host.port(), 0);

  const int silent = connectLoopback(host.port());
  ASSERT_GE(silent, 0);
  ASSERT_TRUE(host.waitForLog("node 1: telnet connection from"));
  TelnetCaller second;
  ASSERT_TRUE(second.connect(host.port()));
  pumpToHangUp(second);
  EXPECT_TRUE(second.screenContains("Sorry, too many connections from your address.")) << second.dump();
  EXPECT_TRUE(host.waitForLog("refused: too many connections from 127.0.0.1 (1 at once)")) << host.log();

  EXPECT_TRUE(host.waitForLog("refused: sent nothing within 1 s (a telnet client that never answers)")) << host.log();
  char byte;
  ssize_t n;
  while ((n = read(silent, &byte, 1)) > 0) {  // the greeting, then the hang-up
  }
  EXPECT_EQ(n, 0);
  close(silent);
  // The call ended before any door ran: it has no exit code.
  ASSERT_TRUE(host.waitForLog("minutes online")) << host.log();
  EXPECT_TRUE(std::regex_search(
      host.log(), std::regex(R"(node 1: call from 127\.0\.0\.1:\d+ ended, \d+\.\d minutes online)")))
      << host.log();
}

// SIGTERM while a caller plays: the caller is told, the door ends and the
// host with it.
TEST(GameHost, StopTellsTheCallersAndEndsTheDoors) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  GameHost host(dir.path, 2);
  ASSERT_GT(host.port(), 0);
  TelnetCaller caller;
  ASSERT_TRUE(caller.connect(host.port()));
  ASSERT_TRUE(pumpUntil(caller, "What is your name?"));
  caller.type("Night Owl\r\n");
  ASSERT_TRUE(pumpUntil(caller, "= pause ="));

  const int status = host.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  pumpToHangUp(caller);
  EXPECT_TRUE(caller.closed());
  EXPECT_TRUE(caller.screenContains("The game host is closing. Goodbye.")) << caller.dump();
  const std::string log = host.log();
  EXPECT_NE(log.find("stopping on SIGTERM: 1 call to end"), std::string::npos) << log;
  EXPECT_NE(log.find("node 1: call from 127.0.0.1"), std::string::npos) << log;
  EXPECT_NE(log.find("stopped"), std::string::npos) << log;
}

TEST(GameHost, CallerBeyondTheLastNodeIsToldAllNodesAreBusy) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  GameHost host(dir.path, 1);
  ASSERT_GT(host.port(), 0);

  TelnetCaller first, second;
  ASSERT_TRUE(first.connect(host.port()));
  pumpUntil(first, "What is your name?");
  ASSERT_TRUE(first.screenContains("Parrotone, node 1 of 1"));

  ASSERT_TRUE(second.connect(host.port()));
  pumpToHangUp(second);
  EXPECT_TRUE(second.screenContains("Sorry, all nodes are busy. Please call again later.")) << second.dump();
}
