// The built door with a caller on a real connection, as a BBS runs it: the
// caller's bytes go through a terminal emulator whose screen must match the
// door's local screen (rows 1-23; rows 24-25 are the sysop's status bar).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "door_session.h"
#include "support/dos_text.h"

namespace {

std::map<std::string, std::string> remoteCallFiles() {
  return {{"door.cfg", DoorConfig{}.text()},
          {"NODE1/DOOR.SYS", DoorSys{.comPort = "COM1:", .baudRate = "38400"}.text()}};
}

bool sameScreens(const DoorSession& door) {
  for (int y = 1; y <= 23; ++y)
    if (door.caller.row(y) != door.local.row(y)) return false;
  return true;
}

void expectSameScreens(const DoorSession& door, const char* when) {
  SCOPED_TRACE(when);

  for (int y = 1; y <= 23; ++y) EXPECT_EQ(door.caller.row(y), door.local.row(y)) << "row " << y;
}

// Moves bytes until the caller's screen holds the last thing the door draws
// before it waits for a key (drawn) and the sysop's screen has caught up;
// the comparison that follows reports it when they never meet.
void waitForBothScreens(DoorSession& door, const std::function<bool()>& drawn) {
  door.pumpUntil([&] { return drawn() && sameScreens(door); }, 15000);
}

// The menu's spinner, drawn after the panel and turning once a second.
bool spinnerShown(const TerminalScreen& screen) {
  const std::string face = screen.at(40, 18);
  return screen.at(39, 18) == "(" && screen.at(41, 18) == ")" && face.size() == 1 &&
         std::string("-\\|/").find(face) != std::string::npos;
}

// The turn label has been written out to its last blank.
bool callersTurnLabelDrawn(const TerminalScreen& screen) {
  const std::string label = screen.row(22);
  const std::string end = "(Your Turn)";
  return label.size() >= end.size() && label.compare(label.size() - end.size(), end.size(), end) == 0;
}

// From the version screen's pause to the menu, each screen the same on
// the caller's side as on the sysop's.
void passTheVersionScreenToTheMenu(DoorSession& door) {
  waitForBothScreens(door, [&] { return door.caller.contains("= pause ="); });
  expectSameScreens(door, "version screen");
  door.type("\r");
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("-=OPTIONS MENU=-"); }, 10000));
  waitForBothScreens(door, [&] { return spinnerShown(door.caller); });
  expectSameScreens(door, "menu");
}

struct Cell {
  int x, y;
};
constexpr Cell kCells[10] = {{0, 0},   {26, 18}, {40, 18}, {54, 18}, {26, 14},
                             {40, 14}, {54, 14}, {26, 10}, {40, 10}, {54, 10}};
constexpr int kRed = 1;

// Watches the caller's screen for cells that light up, and whose turn it was.
struct LitCells {
  bool lit[10] = {};
  std::vector<int> computers;  // digits lit while the label said it was the computer's turn
  void look(const TerminalScreen& screen) {
    for (int d = 1; d <= 9; ++d) {
      bool on = screen.background(kCells[d].x, kCells[d].y) == kRed;
      if (on && !lit[d] && screen.row(22).find("Computer") != std::string::npos) computers.push_back(d);
      lit[d] = on;
    }
  }
};

TEST(RemoteGame, ATelnetCallerPlaysAGameToTheHighScoreTable) {
  int port = freeLoopbackPort();
  DoorSession door(remoteCallFiles(),
                   {"--com1=listen:" + std::to_string(port), "--charset=utf8", "--log=door.log", "door.cfg"});
  const std::string waiting = "Waiting for a caller on 127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(door.pumpUntil([&] { return door.local.contains(waiting); }, 20000));  // until the caller comes
  ASSERT_TRUE(door.connectCaller(port, true));
  LitCells cells;
  door.afterCallerByte = [&] { cells.look(door.caller); };

  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("Parrotone v1.0") && door.caller.contains("pause"); }, 20000));
  ASSERT_NO_FATAL_FAILURE(passTheVersionScreenToTheMenu(door));

  door.type("4");
  auto yourTurnAfter = [&](size_t computerDigits) {
    return door.pumpUntil(
        [&] { return cells.computers.size() == computerDigits && door.caller.row(22).find("Your Turn") != std::string::npos; },
        20000);
  };
  ASSERT_TRUE(yourTurnAfter(1));
  waitForBothScreens(door, [&] { return callersTurnLabelDrawn(door.caller); });
  expectSameScreens(door, "level 1, caller's turn");
  int first = cells.computers[0];
  door.type(std::string(1, static_cast<char>('0' + first)));

  ASSERT_TRUE(yourTurnAfter(3));  // level 2 repeats the first digit and adds one
  EXPECT_EQ(cells.computers[1], first);
  waitForBothScreens(door, [&] { return callersTurnLabelDrawn(door.caller); });
  expectSameScreens(door, "level 2, caller's turn");
  int wrong = cells.computers[1] % 9 + 1;
  door.type(std::string(1, static_cast<char>('0' + wrong)));

  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("(PRESS ENTER)"); }, 10000));
  waitForBothScreens(door, [&] { return door.caller.contains("(PRESS ENTER)"); });
  expectSameScreens(door, "missed screen");
  door.type("\r");
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("JOHN SMITH"); }, 10000));
  // The tenth entry's score is the table's last character.
  waitForBothScreens(door, [&] { return std::isdigit(static_cast<unsigned char>(door.caller.at(51, 19)[0])); });
  expectSameScreens(door, "high-score table");
  bool scoreShown = false;
  for (int y = 10; y <= 19; ++y) scoreShown |= door.caller.row(y).find("JOHN SMITH               1") != std::string::npos;
  EXPECT_TRUE(scoreShown);

  door.type("\r");
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("-=OPTIONS MENU=-"); }, 10000));
  door.type("3");
  EXPECT_EQ(door.waitExit(15000), 0);
  EXPECT_NE(door.callerBytes.find("Thank you for playing"), std::string::npos);

  std::ifstream scores(door.dir + "/SCORES.DAT", std::ios::binary);
  std::string records((std::istreambuf_iterator<char>(scores)), std::istreambuf_iterator<char>());
  ASSERT_GE(records.size(), 10u * 258);
  EXPECT_EQ(records.substr(0, 13), std::string("\x01\x00\x0AJOHN SMITH", 13));

  // The log of the call: each line an ISO 8601 time, the process and the event.
  std::ifstream logFile(door.dir + "/door.log");
  std::vector<std::string> events;
  const std::regex form(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d parrotone\[\d+\]: (.+)$)");
  for (std::string line; std::getline(logFile, line);) {
    std::smatch parts;
    EXPECT_TRUE(std::regex_match(line, parts, form)) << line;
    if (!parts.empty()) events.push_back(parts[1]);
  }
  const std::string callerAt = "call: John Smith on node 1, drop file NODE1\\DOOR.SYS, 38400 bps on COM1, line listen:" +
                               std::to_string(port) + " from 127.0.0.1:";
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], "start: Parrotone 1.0, arguments: --com1=listen:" + std::to_string(port) +
                           " --charset=utf8 --log=door.log door.cfg");
  EXPECT_EQ(events[1].substr(0, callerAt.size()), callerAt);
  EXPECT_EQ(events[2], "score saved: 1, place 1");
  EXPECT_EQ(events[3].substr(0, 17), "end: exit code 0,");
}

TEST(RemoteGame, ACallerWhoHangsUpOnAnInheritedSocketEndsTheCall) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);  // the door inherits only its end
  DoorSession door(remoteCallFiles(),
                   {"--com1=fd:" + std::to_string(pair[1]), "--telnet=off", "--log=door.log", "door.cfg"}, pair[1]);
  close(pair[1]);
  door.attachCaller(pair[0], false);
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("Parrotone v1.0"); }, 10000));
  door.type("\r");
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("-=OPTIONS MENU=-"); }, 10000));
  door.type("4");
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.row(22).find("Computer") != std::string::npos; }, 10000));
  door.hangUp();  // mid-game: noticed when the caller's turn begins
  EXPECT_EQ(door.waitExit(15000), 0);
  EXPECT_TRUE(door.local.contains("Loss of Carrier Detected!  Returning to BBS!"));
  std::ifstream logFile(door.dir + "/door.log");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("line fd:" + std::to_string(pair[1]) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("caller hung up: carrier lost\n"), std::string::npos) << log;
}

// A serial device without modem lines (TIOCMGET fails on a pty, as on socat
// or ser2net): carrier is up while it is open, no CTS holds output back, and
// the caller's hang-up on the master side drops the carrier.
TEST(RemoteGame, ACallerOnAPtyPlaysAGameAndHangsUp) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slavePath = ptsname(master);
  // Held open here until the door has opened it, so that the master side
  // never reads as hung up before then.
  const int heldSlave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(heldSlave, 0);
  DoorSession door(remoteCallFiles(), {"--com1=" + slavePath, "door.cfg"});
  door.attachCaller(master, false);
  LitCells cells;
  door.afterCallerByte = [&] { cells.look(door.caller); };

  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("= pause ="); }, 20000)) << door.callerBytes;
  close(heldSlave);
  door.type("\r");
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("-=OPTIONS MENU=-"); }, 10000));
  door.type("4");
  auto yourTurnAfter = [&](size_t computerDigits) {
    return door.pumpUntil(
        [&] { return cells.computers.size() == computerDigits && callersTurnLabelDrawn(door.caller); }, 20000);
  };
  ASSERT_TRUE(yourTurnAfter(1));
  door.type(std::string(1, static_cast<char>('0' + cells.computers[0])));
  ASSERT_TRUE(yourTurnAfter(3));
  door.type(std::string(1, static_cast<char>('0' + cells.computers[1] % 9 + 1)));  // a wrong digit
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("(PRESS ENTER)"); }, 10000));
  door.type("\r");
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("JOHN SMITH               1"); }, 10000));
  door.type("\r");
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("-=OPTIONS MENU=-"); }, 10000));
  door.type("4");
  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.row(22).find("Computer") != std::string::npos; }, 10000));
  door.hangUp();  // closes the master side
  EXPECT_EQ(door.waitExit(15000), 0);
  EXPECT_TRUE(door.local.contains("Loss of Carrier Detected!  Returning to BBS!"));
}

// A BBS that writes COM0 and hands its caller's socket over, to a caller
// whose terminal follows the VT rules (a clear leaves the cursor in place):
// the named line takes the call, the door makes no telnet offers of its own,
// and every screen starts at the top.
TEST(RemoteGame, ANamedLineTakesACom0CallOnAHandedOverSocket) {
  int accepted = -1, callerEnd = -1;
  ASSERT_TRUE(loopbackPair(accepted, callerEnd));
  DoorSession door({{"door.cfg", DoorConfig{}.text()},
                    {"NODE1/DOOR.SYS", DoorSys{.comPort = "COM0:", .baudRate = "0"}.text()}},
                   {"--com1=fd:" + std::to_string(accepted), "--charset=utf8", "door.cfg"}, accepted);
  close(accepted);
  door.attachCaller(callerEnd, false);  // no telnet of its own: any command from the door would show

  ASSERT_TRUE(door.pumpUntil([&] { return door.caller.contains("= pause ="); }, 20000)) << door.callerBytes;
  ASSERT_NO_FATAL_FAILURE(passTheVersionScreenToTheMenu(door));
  door.type("3");
  EXPECT_EQ(door.waitExit(15000), 0);

  EXPECT_EQ(door.callerBytes.find('\xFF'), std::string::npos) << "a telnet command reached the caller";
  int clears = 0;
  for (size_t at = door.callerBytes.find("\x1b[2J"); at != std::string::npos;
       at = door.callerBytes.find("\x1b[2J", at + 1), ++clears)
    EXPECT_EQ(door.callerBytes.compare(at + 4, 3, "\x1b[H"), 0) << "clear number " << clears + 1;
  EXPECT_GE(clears, 2);
}

}  // namespace
