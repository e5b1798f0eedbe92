// A caller who holds the door's output with XOFF is under the watchdogs of
// a wait for a key: held past the inactivity limit (or the caller's time),
// the call ends as an inactive caller's does; released before, it goes on.
#include <gtest/gtest.h>

#include <string>

#include "game/game_fixtures.h"
#include "support/dos_text.h"

namespace {

constexpr char kXoff = '\x13', kXon = '\x11';
constexpr int64_t kHoldFromMs = 1500;  // while the menu frame is being sent
constexpr int64_t kInactivityMs = 3 * 60 * 1000;

// A remote call whose caller takes the version screen's pause at 1 s and
// sends XOFF just after.
Scenario heldCall(const std::string& minutesLeft) {
  Scenario s;
  s.args = {"door.cfg"};
  s.files["door.cfg"] = DoorConfig{}.text();
  s.files["NODE1/DOOR.SYS"] =
      DoorSys{.comPort = "COM1:", .baudRate = "19200", .minutesLeft = minutesLeft, .graphics = "GR"}.text();
  s.caller = {{1000, " "}, {kHoldFromMs, std::string(1, kXoff)}};
  s.limitMs = kHoldFromMs + 3 * kInactivityMs;
  return s;
}

TEST(HeldOutput, EndsAtTheLimitsOfAWaitForAKey) {
  struct Case {
    const char* what;
    std::string minutesLeft;
    const char* message;
    int64_t endsAfterMs;  // from the hold's start
    int64_t endsBeforeMs;
  };
  const Case cases[] = {
      {"held past the inactivity limit", "60", "Keyboard input time has expired!", kInactivityMs,
       kInactivityMs + 10'000},
      {"held past the caller's time", "2", "Sorry, your time has expired!", 2 * 60'000 - kHoldFromMs,
       2 * 60'000 + 10'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScenarioResult r = runScenario(heldCall(c.minutesLeft));
    ASSERT_FALSE(r.timedOut || r.crashed) << "the hold kept the node";
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.screen.contains(c.message)) << screenText(r.screen);
    EXPECT_NE(r.sentToCaller.find(c.message), std::string::npos) << "the line takes the message";
    EXPECT_GT(r.endMs, kHoldFromMs + c.endsAfterMs);
    EXPECT_LT(r.endMs, kHoldFromMs + c.endsBeforeMs);
  }
}

TEST(HeldOutput, ReleasedBeforeTheLimitTheCallGoesOn) {
  Scenario s = heldCall("60");
  const int64_t releaseMs = kHoldFromMs + kInactivityMs - 10'000;
  s.caller.push_back({releaseMs, std::string(1, kXon)});
  s.snapshotsAtMs = {releaseMs - 1000, releaseMs + 5000};
  const ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_FALSE(r.snapshots[0].contains("-=OPTIONS MENU=-")) << "output is held";
  EXPECT_TRUE(r.snapshots[1].contains("-=OPTIONS MENU=-")) << screenText(r.snapshots[1]);
  // The menu's own wait starts its own inactivity limit.
  EXPECT_TRUE(r.screen.contains("Keyboard input time has expired!"));
  EXPECT_GT(r.endMs, releaseMs + kInactivityMs);
  EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
