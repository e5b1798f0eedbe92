#include "base/keys.h"
#include "term/key_input.h"

#include <gtest/gtest.h>

#include <string>

#include "base/door_info.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "host/pc/keyboard.h"
#include "host/dos/process.h"
#include "support/scenario.h"
#include "support/virtual_pc.h"
#include "term/door_window.h"

namespace {

constexpr int64_t kSecond = 1000;
constexpr const char* kIdleMessage = "Keyboard input time has expired!";
constexpr const char* kTimeMessage = "Sorry, your time has expired!";

// Reads keys until the program ends, reporting each one.
void readKeysForever() {
  doorWindow();
  for (;;) scenarioReport(std::string(1, doorReadKey()));
}

Scenario localScenario() {
  Scenario s;
  s.entry = readKeysForever;
  s.limitMs = 20 * 60 * kSecond;
  return s;
}

TEST(DoorReadKey, InactivityEndsTheCallAfterThreeFullMinutes) {
  struct Case {
    const char* name;
    int hour, minute, second;
  } cases[] = {{"Noon", 12, 0, 0}, {"AcrossMidnight", 23, 59, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s = localScenario();
    s.hour = c.hour;
    s.minute = c.minute;
    s.second = c.second;
    const ScenarioResult r = runScenario(s);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.report, "");
    // Three periods of 61 seconds, then the one-second pause.
    EXPECT_GE(r.endMs, 184 * kSecond);
    EXPECT_LT(r.endMs, 185 * kSecond);
    // The message is written on row 23 and scrolled up by its own line end.
    EXPECT_EQ(r.screen.text(1, 32, 22), kIdleMessage);
    EXPECT_EQ(r.screen.attr(1, 22), 0x0E);
  }
}

TEST(DoorReadKey, KeysReachTheCallerAndRestartTheInactivityWatch) {
  Scenario s = localScenario();
  s.keys = {{1 * kSecond, "a"}, {150 * kSecond, "b"}, {300 * kSecond, "c"}};
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "abc");
  EXPECT_GE(r.endMs, 484 * kSecond);
  EXPECT_LT(r.endMs, 485 * kSecond);
}

TEST(DoorReadKey, SysopCommandKeyRestartsTheWait) {
  Scenario s = localScenario();
  s.keys = {{170 * kSecond, extendedKey(scan::kF7)}, {340 * kSecond, "x"}};
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "x");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.screen.contains(kIdleMessage));
}

TEST(DoorReadKey, TimeLimitEndsTheCall) {
  Scenario s = localScenario();
  s.entry = [] {
    doorInfo.minutesAllowed = 2;
    readKeysForever();
  };
  s.keys = {{30 * kSecond, "a"}};
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "a");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.screen.text(1, 29, 22), kTimeMessage);
  EXPECT_LT(r.endMs, 150 * kSecond);
}

// An idle door sleeps as long as its clock reads let it: a key wait names
// only its watchdogs' deadlines (the period's end, the end of the caller's
// time) and, at a period's end, the second after it while the check runs;
// after the wait every second matters again.
TEST(DoorReadKey, AWaitNamesOnlyItsWatchdogsDeadlines) {
  struct Case {
    int16_t minutesAllowed;
    int64_t keyAtMs;
    const char* deadlines;  // seconds from the wait's start, rounded up
    const char* after;      // what the first clock read after the wait names
  } cases[] = {{60, 130 * kSecond, "1 61 62 122 123 183 ", "| 131 "},
               {2, 100 * kSecond, "1 61 62 120 ", "| 101 "},
               {1, 50 * kSecond, "1 60 ", "| 51 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutesAllowed);
    Scenario s = localScenario();
    static int16_t minutesAllowed;
    minutesAllowed = c.minutesAllowed;
    s.entry = [] {
      doorInfo.minutesAllowed = minutesAllowed;
      doorWindow();
      const int64_t start = virtualPcMilliseconds();
      doorReadKey();
      const size_t inWait = virtualPcNamedMoments().size();
      clockTime();  // no wait: the next second
      std::string named;
      for (size_t i = 0; i < virtualPcNamedMoments().size(); ++i) {
        const int64_t ahead = virtualPcNamedMoments()[i] - start;
        named += (i == inWait ? "| " : "") + std::to_string((ahead + 999) / 1000) + " ";
      }
      scenarioReport(named);
    };
    s.keys = {{c.keyAtMs, "k"}};
    const ScenarioResult r = runScenario(s);
    const size_t after = r.report.find('|');
    ASSERT_NE(after, std::string::npos) << r.report;
    EXPECT_EQ(r.report.substr(0, after), c.deadlines);
    EXPECT_EQ(r.report.substr(after), c.after);
  }
}

TEST(DoorReadKey, WaitingKeyIsServedBeforeTheTimeLimit) {
  Scenario s = localScenario();
  s.entry = [] {
    doorInfo.minutesAllowed = 0;
    readKeysForever();
  };
  s.keys = {{0, "k"}};
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "k");
  EXPECT_TRUE(r.screen.contains(kTimeMessage));
  EXPECT_LT(r.endMs, 3 * kSecond);
}

TEST(DoorReadKey, AnsiOffWritesTheEndingAtTheCursorInTheCurrentColour) {
  Scenario s = localScenario();
  s.entry = [] {
    doorInfo.ansi = false;
    doorWindow();
    conGotoXY(5, 3);
    conAttr = 0x1F;
    doorReadKey();
  };
  const ScenarioResult r = runScenario(s);
  // A line end from (5, 3), then the message on the next row.
  EXPECT_EQ(r.screen.text(1, 32, 4), kIdleMessage);
  EXPECT_EQ(r.screen.attr(1, 4), 0x1F);
}

TEST(DoorKeyWaiting, SeesALocalKeyWithoutTakingIt) {
  Scenario s = localScenario();
  s.entry = [] {
    doorWindow();
    std::string seen;
    seen += doorKeyWaiting() ? 'y' : 'n';
    kbdQueuePush('q');
    seen += doorKeyWaiting() ? 'y' : 'n';
    seen += doorReadKey();
    seen += doorKeyWaiting() ? 'y' : 'n';
    scenarioReport(seen);
    halt(0);
  };
  EXPECT_EQ(runScenario(s).report, "nyqn");
}

TEST(DetectAnsi, AlwaysTrueOnALocalLogon) {
  Scenario s = localScenario();
  s.entry = [] {
    scenarioReport(detectAnsi() ? "ansi" : "plain");
    halt(0);
  };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "ansi");
  EXPECT_EQ(r.sentToCaller, "");
}

}  // namespace
