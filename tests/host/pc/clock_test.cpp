/*
 * Runs small programs inside scenarios whose clock is virtual, so hours of sleep cost no real
 * waiting. A scenario holds the start time, the timed keys and an entry function; the entry
 * reports text, and the test compares the collected report, end time and screens afterwards.
 * Sleeps and polls are what move the clock on. The last test checks the random numbers directly,
 * without a scenario.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/keys.h"
#include "host/dos/process.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "host/pc/keyboard.h"
#include "support/scenario.h"

namespace {

// Reports add up in one string, so each ends in a semicolon to keep successive times apart.
void reportTime() {
  TimeOfDay t = clockTime();
  CalendarDate d = clockDate();
  char text[80];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u/%u %02u:%02u:%02u;", d.year, d.month, d.day, d.weekday, t.hour,
                t.minute, t.second);
  scenarioReport(text);
}

TEST(VirtualClock, StartsAtTheScenarioTimeAndRollsOverMidnight) {
  Scenario s;
  s.year = 2026, s.month = 12, s.day = 31;
  s.hour = 23, s.minute = 59, s.second = 58;
  s.entry = [] {
    reportTime();
    // Three seconds from 23:59:58 lead to 00:00:01, which carries into the day, month, year and
    // weekday at once.
    sleepMs(3000);
    reportTime();
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "2026-12-31/4 23:59:58;2027-01-01/5 00:00:01;");
}

TEST(VirtualClock, SleepAndPollsMoveTimeOn) {
  Scenario s;
  s.entry = [] {
    sleepMs(90 * 60 * 1000);
    // Each poll costs a virtual millisecond, so 1000 of them add the one second seen in 13:30:01.
    // Without that cost, a program that only polls would wait forever.
    for (int i = 0; i < 1000; ++i) clockTicks();
    reportTime();
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "2026-12-21/1 13:30:01;");
  EXPECT_GE(r.endMs, 90 * 60 * 1000 + 1000);
  // The slack above the exact sum leaves room for the time that reading the clock may itself take.
  EXPECT_LT(r.endMs, 90 * 60 * 1000 + 1100);
}

// A watched sleep ends when the plain one would, even when its watch takes
// time, and sleeps at most 100 ms between two calls of the watch; a watch
// that ends the program ends the sleep there.
TEST(VirtualClock, WatchedSleepAsksItsWatchThroughoutAndEndsOnTime) {
  struct Case {
    uint32_t ms;
    bool slowWatch;  // each call takes 7 ms
    int64_t endAfterMs;  // the watch ends the program from then on; -1: never
    int64_t endMs;
    const char* report;  // the longest gap between two calls, and the calls
  };
  // A slow watch stretches the gap to 100 + 7 = 107 ms, but the sleep still ends at 1000; ten
  // calls fit, as nine gaps make 963. For the last row, the first call at or after 420 comes at
  // 500, and halting there leaves the report empty.
  const Case cases[] = {
      {1000, false, -1, 1000, "100 10"},
      {1000, true, -1, 1000, "107 10"},
      {250, false, -1, 250, "100 3"},
      {0, false, -1, 0, "0 0"},
      {1000, false, 420, 500, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ms) + (c.slowWatch ? " slow" : "") + " end " + std::to_string(c.endAfterMs));
    Scenario s;
    // Static, so the entry lambda can read the case without capturing it.
    static Case current;
    current = c;
    s.entry = [] {
      // The expected reports need these to begin at 0 in each run: the 250 ms row expects 3 calls,
      // not 10 + 10 + 3.
      static int64_t last = 0, longest = 0;
      static int calls = 0;
      // Set just before the sleep, so the wait before the first call is measured as a gap too.
      last = virtualPcMilliseconds();
      sleepMsWatched(current.ms, [] {
        const int64_t now = virtualPcMilliseconds();
        longest = std::max(longest, now - last);
        last = now;
        ++calls;
        if (current.endAfterMs >= 0 && now >= current.endAfterMs) halt(0);
        if (current.slowWatch) sleepMs(7);
      });
      scenarioReport(std::to_string(longest) + " " + std::to_string(calls));
    };
    const ScenarioResult r = runScenario(s);
    EXPECT_EQ(r.report, c.report);
    EXPECT_EQ(r.endMs, c.endMs);
  }
}

struct TickCase {
  int hour, minute, second;
  uint16_t before, after;  // at the start and one second later
};

class Ticks : public ::testing::TestWithParam<TickCase> {};

TEST_P(Ticks, CountFromMidnightAndWrap) {
  Scenario s;
  s.hour = GetParam().hour, s.minute = GetParam().minute, s.second = GetParam().second;
  s.entry = [] {
    uint16_t before = clockTicks();
    sleepMs(1000 - 1);  // the read itself took a millisecond
    uint16_t after = clockTicks();
    scenarioReport(std::to_string(before) + " " + std::to_string(after));
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, std::to_string(GetParam().before) + " " + std::to_string(GetParam().after));
}

// A second has about 18.2 ticks. 3599 seconds give 65525 and 3600 give 65543, which less 65536 is
// 7. At 23:59:59 the count is near 1573024, and dropping 24 times 65536 leaves 160.
INSTANTIATE_TEST_SUITE_P(Clock, Ticks,
                         ::testing::Values(TickCase{0, 0, 0, 0, 18},
                                           TickCase{0, 59, 59, 65525, 7},     // the 16 bits wrap
                                           TickCase{23, 59, 59, 160, 0}));  // the count restarts at midnight

TEST(VirtualKeys, AKeyArrivesAtItsTimeAndNotBefore) {
  Scenario s;
  s.keys = {{5000, "a"}, {6000, extendedKey(scan::kF9)}};
  s.entry = [] {
    sleepMs(4000);
    scenarioReport(kbdPressed() ? "early;" : "none;");
    // The empty body is enough, because asking for a key moves the virtual clock towards 5000.
    while (!kbdPressed()) {
    }
    scenarioReport(std::string(1, kbdRead()) + ";");
    // An extended key takes two reads, a 0 and then its scan code, 67 for F9. The first read waits
    // until the key is due at 6000, hence the end time.
    char first = kbdRead();
    char second = kbdRead();
    scenarioReport(std::to_string(first) + "," + std::to_string(second) + ";");
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "none;a;0,67;");
  EXPECT_GE(r.endMs, 6000);
  EXPECT_LT(r.endMs, 6010);
}

TEST(VirtualScreen, SnapshotsShowTheScreenAtTheirTimes) {
  Scenario s;
  // The writes happen at 0 and 2000, so the snapshot at 1000 lies between them and the one at 3000
  // after both.
  s.snapshotsAtMs = {1000, 3000};
  s.entry = [] {
    conWrite("first");
    sleepMs(2000);
    conGotoXY(1, 2);
    conWrite("second");
    sleepMs(2000);
  };
  ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_TRUE(r.snapshots[0].contains("first"));
  EXPECT_FALSE(r.snapshots[0].contains("second"));
  EXPECT_EQ(r.snapshots[1].text(1, 6, 2), "second");
  EXPECT_EQ(r.screen.row(1).substr(0, 5), "first");
  EXPECT_EQ(r.cursorX, 7);
  EXPECT_EQ(r.cursorY, 2);
}

TEST(Random, StaysBelowTheBoundAndSpreadsEvenly) {
  EXPECT_EQ(randomBelow(0), 0);
  EXPECT_EQ(randomBelow(1), 0);
  for (int i = 0; i < 1000; ++i) EXPECT_LT(randomBelow(65535), 65535);
  randomize();
  // 90000 draws over 9 bins give exactly 10000 expected in each, so the integer division loses
  // nothing.
  constexpr int kBins = 9, kDraws = 90000;
  int counts[kBins] = {};
  for (int i = 0; i < kDraws; ++i) ++counts[randomBelow(kBins)];
  double chiSquare = 0;
  for (int c : counts) chiSquare += (c - kDraws / kBins) * (c - kDraws / kBins) / double(kDraws / kBins);
  EXPECT_LT(chiSquare, 26.1) << "beyond the 0.1% point of chi-square with 8 degrees of freedom";
}

}  // namespace
