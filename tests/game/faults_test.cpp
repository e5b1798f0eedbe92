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
#include "game/play.h"
#include "support/dos_text.h"

namespace {

constexpr const char* kCarrierLost = "Loss of Carrier Detected!  Returning to BBS!";
constexpr const char* kInactive = "Keyboard input time has expired!";
constexpr int64_t kInactivityMs = 3 * 60 * 1000;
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
  int64_t pause = -1, computerTurn = -1, callerTurn = -1, levelTwoTurn = -1, missed = -1, table = -1;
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
    return t;
  }();
  return times;
}

struct DropCase {
  const char* wait;
  Scenario scenario;
  int64_t dropAtMs;
  const char* message;  // what the end shows; "" for none
  int64_t endsFromMs, endsBeforeMs;
  std::vector<ScoreLine> tableAfter;
};

TEST(Faults, ACallerWhoHangsUpAtAnyWaitEndsTheDoorCleanly) {
  const GameTimes& t = gameTimes();
  ASSERT_GT(t.pause, 0);
  ASSERT_GT(t.computerTurn, t.pause);
  ASSERT_GT(t.callerTurn, t.computerTurn);
  ASSERT_GE(t.firstDigit, '1');
  ASSERT_GT(t.levelTwoTurn, t.callerTurn);
  ASSERT_GT(t.missed, t.levelTwoTurn);
  ASSERT_GT(t.table, t.missed);

  Scenario game = remoteCall();
  game.caller.push_back({2000, "4"});
  Scenario missed = game;
  missed.caller.push_back({t.callerTurn + 100, std::string(1, t.firstDigit)});
  missed.caller.push_back({t.levelTwoTurn + 100, std::string(1, t.wrongDigit)});
  Scenario table = missed;
  table.caller.push_back({t.missed + 100, "\r"});
  Scenario pause = remoteCall();
  pause.caller.clear();
  Scenario chat = remoteCall();
  chat.keys.push_back({5000, extendedKey(68)});  // F10 at the menu
  chat.keys.push_back({8000, "x"});              // the sysop types on
  Scenario plainChat = remoteCall(false);       // the caller's terminal does not answer the ANSI check
  plainChat.keys.push_back({5000, extendedKey(68)});
  std::vector<ScoreLine> recorded = kTable;
  recorded.back() = {1, "NIGHT OWL"};  // below the equal OLD ONE

  const DropCase cases[] = {
      {"the version screen's pause", pause, t.pause + 200, kInactive, t.pause + kInactivityMs,
       t.pause + kInactivityMs + 5000, kTable},
      {"the menu spinner", remoteCall(), 5000, kCarrierLost, 5000, 6100, kTable},
      {"the computer's turn", game, t.computerTurn + 200, kCarrierLost, t.callerTurn - kSnapshotStepMs,
       t.callerTurn + 1000, kTable},
      {"the caller's turn", game, t.callerTurn + 500, kInactive, t.callerTurn + kInactivityMs,
       t.callerTurn + kInactivityMs + 5000, kTable},
      {"the missed screen", missed, t.missed + 200, kInactive, t.missed + kInactivityMs,
       t.missed + kInactivityMs + 5000, kTable},
      {"the high-score screen", table, t.table + 200, kInactive, t.table + kInactivityMs,
       t.table + kInactivityMs + 5000, recorded},
      {"a split-screen chat", chat, 6000, kCarrierLost, 8000, 9000, kTable},
      {"a plain chat", plainChat, 10000, "", 10000, 11000, kTable},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.wait);
    Scenario s = c.scenario;
    s.carrierDropAtMs = c.dropAtMs;
    const ScenarioResult r = runScenario(s);
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(r.crashed) << r.report;
    EXPECT_EQ(r.exitCode, 0);
    if (*c.message) {
      EXPECT_TRUE(r.screen.contains(c.message)) << screenText(r.screen);
    }
    EXPECT_GE(r.endMs, c.endsFromMs);
    EXPECT_LT(r.endMs, c.endsBeforeMs);
    EXPECT_EQ(readScoreFile(r.readFile("SCORES.DAT")), c.tableAfter);
    EXPECT_EQ(r.readFile("SCORES.DAT").size(), 10u * 258);
    EXPECT_EQ(r.readFile("node1/DOOR.SYS"), s.files["node1/DOOR.SYS"]);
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
