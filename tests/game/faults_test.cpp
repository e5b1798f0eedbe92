// Faults on the virtual PC: a caller who hangs up at each kind of wait, and
// a SCORES.DAT that is read-only, removed during a game or on a full disk.
// The door always ends where the program's rules say, with exit code 0 (or
// the run-time error's number), and no file is left damaged.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_fixtures.h"
#include "door/startup.h"
#include "game/main_flow.h"
#include "game/play.h"
#include "support/dos_text.h"
#include "term/key_input.h"

namespace {

constexpr const char* kCarrierLost = "Loss of Carrier Detected!  Returning to BBS!";
constexpr int64_t kSnapshotStepMs = 100;

const std::vector<ScoreLine> kTable = {{9, "OLD NINE"},  {8, "OLD EIGHT"}, {7, "OLD SEVEN"}, {6, "OLD SIX"},
                                       {5, "OLD FIVE"},  {4, "OLD FOUR"},  {3, "OLD THREE"}, {2, "OLD TWO"},
                                       {1, "OLD ONE"},   {0, "OLD ZERO"}};

const std::string kConfig =
    DoorConfig{.dropDir = "node1", .bbsName = "The Test BBS", .sysopName = "The Sysop"}.text();

// A remote call on COM1 with a full high-score table on disk; the caller
// takes the version screen's pause at 1 s.
Scenario remoteCall(bool ansi = true) {
  Scenario s;
  s.args = {"door.cfg"};
  s.files["door.cfg"] = kConfig;
  s.files["node1/DOOR.SYS"] = DoorSys{.comPort = "COM1:", .baudRate = "19200", .node = "1", .userName = "Night Owl",
                                      .minutesLeft = "60", .graphics = ansi ? "GR" : "NG", .blank = "0"}
                                  .text();
  s.files["SCORES.DAT"] = scoreFile(kTable);
  s.caller.push_back({1000, " "});
  return s;
}

// The first snapshot time from `from` on at which the local screen shows
// text; -1 when it does not before `to`.
int64_t firstShown(Scenario s, const std::string& text, int64_t from, int64_t to) {
  s.snapshotsAtMs.clear();
  for (int64_t t = from; t <= to; t += kSnapshotStepMs) s.snapshotsAtMs.push_back(t);
  s.limitMs = to + 1000;
  const ScenarioResult r = runScenario(s);
  for (size_t i = 0; i < r.snapshots.size(); ++i)
    if (r.snapshots[i].contains(text)) return s.snapshotsAtMs[i];
  return -1;
}

// The digit the first lit cell showed the caller (white on red).
char firstLitDigit(const std::string& sent) {
  const std::string lit = "\x1b[0;1;37;41m";
  for (size_t at = sent.find(lit); at != std::string::npos; at = sent.find(lit, at + 1)) {
    const char c = at + lit.size() < sent.size() ? sent[at + lit.size()] : '\0';
    if (c >= '1' && c <= '9') return c;
  }
  return '\0';
}

// When each stage of a game that starts with menu key 4 at 2 s is reached,
// and what to type: the level-1 digit, then a wrong digit at level 2.
struct GameTimes {
  int64_t pause = -1, computerTurn = -1, callerTurn = -1, levelTwoTurn = -1, missed = -1, table = -1, thanks = -1;
  char firstDigit = 0, wrongDigit = 0;
};

const GameTimes& gameTimes() {
  static const GameTimes times = [] {
    GameTimes t;
    Scenario s = remoteCall();
    s.caller.clear();
    t.pause = firstShown(s, "= pause =", 0, 5000);
    s = remoteCall();
    s.caller.push_back({2000, "4"});
    t.computerTurn = firstShown(s, "(Computer's Turn)", 2000, 30000);
    t.callerTurn = firstShown(s, "(Your Turn)", t.computerTurn, 30000);
    s.carrierDropAtMs = t.callerTurn + 100;
    t.firstDigit = firstLitDigit(runScenario(s).sentToCaller);
    t.wrongDigit = static_cast<char>('1' + (t.firstDigit - '0') % 9);
    s.carrierDropAtMs = -1;
    s.caller.push_back({t.callerTurn + 100, std::string(1, t.firstDigit)});
    const int64_t levelTwo = firstShown(s, "(Computer's Turn)", t.callerTurn + 200, 40000);
    t.levelTwoTurn = firstShown(s, "(Your Turn)", levelTwo, 40000);
    s.caller.push_back({t.levelTwoTurn + 100, std::string(1, t.wrongDigit)});
    t.missed = firstShown(s, "(PRESS ENTER)", t.levelTwoTurn, 60000);
    s.caller.push_back({t.missed + 100, "\r"});
    t.table = firstShown(s, "NIGHT OWL", t.missed + 100, 60000);  // the table's last row
    s = remoteCall();
    s.caller.push_back({2000, "3"});
    t.thanks = firstShown(s, "Thank you for playing", 2000, 10000);
    return t;
  }();
  return times;
}

struct DropCase {
  const char* wait;
  Scenario scenario;
  int64_t dropAtMs;
  const char* shown;  // what the last screen still shows of the wait
  std::vector<ScoreLine> tableAfter;
  const char* sentBeforeDrop = "";  // what the caller got before hanging up
};

// The sysop's shell, to be started by Alt-D: it waits ten minutes, so a
// door that did not end it would not end.
Scenario withLingeringShell(Scenario s) {
  s.files["linger.sh"] = "#!/bin/sh\nexec sleep 600\n";
  s.entry = [] {
    chmod("linger.sh", 0755);
    setenv("COMSPEC", "./linger.sh", 1);
    parrotoneMain();
  };
  return s;
}

// Wherever the door waits, a caller who hangs up ends it within a second
// with the loss-of-carrier message and no pause, and no file is damaged.
TEST(Faults, ACallerWhoHangsUpAtAnyWaitEndsTheDoorWithinASecond) {
  const GameTimes& t = gameTimes();
  ASSERT_GT(t.pause, 0);
  ASSERT_GT(t.computerTurn, t.pause);
  ASSERT_GT(t.callerTurn, t.computerTurn);
  ASSERT_GE(t.firstDigit, '1');
  ASSERT_GT(t.levelTwoTurn, t.callerTurn);
  ASSERT_GT(t.missed, t.levelTwoTurn);
  ASSERT_GT(t.table, t.missed);
  ASSERT_GT(t.thanks, t.pause);

  Scenario game = remoteCall();
  game.caller.push_back({2000, "4"});
  Scenario typed = game;  // the caller's first digit lights its cell
  typed.caller.push_back({t.callerTurn + 100, std::string(1, t.firstDigit)});
  Scenario missed = typed;
  missed.caller.push_back({t.levelTwoTurn + 100, std::string(1, t.wrongDigit)});
  Scenario table = missed;
  table.caller.push_back({t.missed + 100, "\r"});
  Scenario quit = remoteCall();
  quit.caller.push_back({2000, "3"});
  Scenario pause = remoteCall();
  pause.caller.clear();
  Scenario shell = withLingeringShell(pause);
  shell.keys.push_back({2000, extendedKey(32)});  // Alt-D at the pause
  Scenario chat = remoteCall();
  chat.keys.push_back({5000, extendedKey(68)});  // F10 at the menu
  // The plain chat is for a caller without ANSI, whom the game itself does
  // not keep: the door's own key wait reaches it here.
  Scenario plainChat = remoteCall(false);
  plainChat.entry = [] {
    doorInit();
    for (;;) doorReadKey();
  };
  plainChat.keys.push_back({5000, extendedKey(68)});
  Scenario plainChatEnd = plainChat;
  plainChatEnd.keys.push_back({11000, "\x1b"});
  std::vector<ScoreLine> recorded = kTable;
  recorded.back() = {1, "NIGHT OWL"};  // below the equal OLD ONE

  const DropCase cases[] = {
      {"the version screen's pause", pause, t.pause + 200, "= pause =", kTable},
      {"the menu spinner", remoteCall(), 5000, "-=OPTIONS MENU=-", kTable},
      {"a cell the computer lit", game, t.computerTurn + 200, "(Computer's Turn)", kTable},
      {"the caller's turn", game, t.callerTurn + 500, "(Your Turn)", kTable},
      {"a cell the caller lit", typed, t.callerTurn + 700, "(Your Turn)", kTable},
      {"the missed screen", missed, t.missed + 200, "(PRESS ENTER)", kTable},
      {"the high-score screen", table, t.table + 200, "NIGHT OWL", recorded},
      {"the thank-you screen", quit, t.thanks + 500, "Released 21 December 2026", kTable},
      {"a split-screen chat", chat, 7000, "Chat Mode", kTable},
      {"a plain chat", plainChat, 10000, "Chat mode entered", kTable},
      {"the plain chat's closing pause", plainChatEnd, 11300, "Chat mode ended", kTable},
      // The shell starts as the message has gone, at about 2.09 s.
      {"the sysop's shell", shell, 2100, "= pause =", kTable, "Your sysop has dropped to DOS....."},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.wait);
    Scenario s = c.scenario;
    s.carrierDropAtMs = c.dropAtMs;
    const ScenarioResult r = runScenario(s);
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(r.crashed) << r.report;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.screen.contains(kCarrierLost)) << screenText(r.screen);
    EXPECT_TRUE(r.screen.contains(c.shown)) << screenText(r.screen);
    EXPECT_GE(r.endMs, c.dropAtMs);
    EXPECT_LT(r.endMs, c.dropAtMs + 1000);
    EXPECT_EQ(readScoreFile(r.readFile("SCORES.DAT")), c.tableAfter);
    EXPECT_EQ(r.readFile("SCORES.DAT").size(), 10u * 258);
    EXPECT_EQ(r.readFile("node1/DOOR.SYS"), s.files["node1/DOOR.SYS"]);
    EXPECT_NE(r.sentToCaller.find(c.sentBeforeDrop), std::string::npos);
  }
}

// A local game from the scenario's start that the player loses at level 1;
// prepare runs first, in the run's directory.
Scenario lostGame(void (*prepare)()) {
  const char wrong = static_cast<char>('1' + digitsOfGame("night owl", 1).at(0) % 9);
  Scenario s;
  s.files["door.cfg"] = kConfig;
  s.entry = [prepare] {
    prepare();
    startLocalCall("night owl");
    playGame();
  };
  s.keys.push_back({6000, std::string(1, wrong)});
  s.keys.push_back({12000, "\r"});  // leaves the missed screen
  s.keys.push_back({16000, "\r"});  // leaves the table, if the game gets there
  return s;
}

void limitFilesTo1000Bytes() {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{1000, 1000};
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(Faults, AScoreFileThatCannotBeWrittenEndsWithTheRunTimeErrorAndDamagesNothing) {
  struct Case {
    const char* fault;
    void (*prepare)();
    bool withTable;
    bool shell;  // the sysop drops to the shell while the game waits for the first digit
    int error;
  };
  const Case cases[] = {
      {"read-only", [] { chmod("SCORES.DAT", 0444); }, true, false, 5},
      // The sysop's shell, started during the caller's turn, removes the file.
      {"removed during the game",
       [] {
         chmod("remove-scores.sh", 0755);
         setenv("COMSPEC", "./remove-scores.sh", 1);
       },
       true, true, 2},
      // A file-size limit makes the disk full for the new table.
      {"on a full disk", limitFilesTo1000Bytes, true, false, 101},
      {"on a full disk, the first game", limitFilesTo1000Bytes, false, false, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Scenario s = lostGame(c.prepare);
    if (c.withTable) s.files["SCORES.DAT"] = scoreFile(kTable);
    s.files["remove-scores.sh"] = "#!/bin/sh\nrm -f SCORES.DAT\n";
    if (c.shell) s.keys.push_back({4000, extendedKey(32)});  // Alt-D
    const ScenarioResult r = runScenario(s);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, c.error);
    EXPECT_TRUE(r.screen.contains("Runtime error " + std::to_string(c.error) + " at ")) << screenText(r.screen);
    EXPECT_EQ(r.readFile("door.cfg"), s.files["door.cfg"]);
    const std::string after = r.readFile("SCORES.DAT");
    if (c.error == 2) {
      EXPECT_FALSE(r.fileExists("SCORES.DAT"));
    } else {  // the table as the game found it, or as its load created it
      EXPECT_EQ(after, c.withTable ? s.files["SCORES.DAT"] : std::string(258, '\0'));
    }
    EXPECT_FALSE(r.fileExists("SCORES.DAT.tmp"));
  }
}

}  // namespace
