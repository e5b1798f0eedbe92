/*
 * Checks the screen doorInit sets up and how the door leaves: which farewell it gives, to whom,
 * and what remains on the screen. The tests vary port, speed and carrier in a drop file, run the
 * start-up to its end and look at colours, bytes sent and virtual time. An end before 2000 ms
 * means that the farewell and its pause were skipped.
 */
#include <gtest/gtest.h>

#include "door/door_run.h"

namespace {
// Stops at the first cell in rows 24 and 25 that is not a blank in 0x07.
bool statusRowsBlank(const Screen& screen) {
  for (int y = 24; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (screen.ch(x, y) != ' ' || screen.attr(x, y) != 0x07) return false;
  return true;
}
}  // namespace

TEST(DoorInit, ClearsTheScreenNarrowsTheWindowAndDrawsTheStatusBar) {
  Scenario scenario = dropFileScenario("GAP", "DOOR.SYS", annLeeDoorSys("COM0:", ""));
  scenario.files["door.cfg"] = DoorConfig{.lockedSpeed = "9600"}.text();  // its message is wiped
  DoorRun run = runDoorInit(scenario);
  // The window ends at row 23, which keeps the caller's text from scrolling through the status bar
  // in rows 24 and 25.
  EXPECT_EQ(run.field("window"), "1,1,80,23");
  EXPECT_EQ(run.field("conAttr"), "7");
  EXPECT_EQ(run.field("snowAvoidance"), "0");
  // The report holds decimal text, so 0xB800 is compared as "47104".
  EXPECT_EQ(run.field("videoSegment"), std::to_string(0xB800));
  EXPECT_EQ(run.field("firstName"), "Ann");
  EXPECT_EQ(run.field("start"), "12:0:0");
}

TEST(DoorExit, LocalCallGetsTheLongFarewellThenTheStatusRowsAreCleared) {
  Scenario scenario = dropFileScenario("GAP", "DOOR.SYS", annLeeDoorSys("COM0:", ""));
  DoorRun run = runDoorInit(scenario);
  ASSERT_EQ(run.result.exitCode, 0);
  const Screen& screen = run.result.screen;
  const struct {
    int from, to;
    uint8_t attr;
  } runs[] = {{1, 11, 0x0A}, {12, 13, 0x09}, {14, 25, 0x8C}, {26, 41, 0x0A}, {42, 80, 0x07}};
  // The farewell starts on row 1 here because doorInit has cleared the screen. Columns 42 to 80
  // must keep 0x07, so a run that is too long fails.
  for (const auto& r : runs)
    for (int x = r.from; x <= r.to; ++x) EXPECT_EQ(screen.attr(x, 1), r.attr) << x;
  for (int x = 1; x <= 54; ++x) EXPECT_EQ(screen.attr(x, 2), 0x0E) << x;
  // The farewell leaves no visible characters, so the colours above are the only trace of it.
  EXPECT_EQ(rowText(screen, 1), "");
  EXPECT_GE(run.result.endMs, 2000);
  EXPECT_TRUE(statusRowsBlank(screen));
  EXPECT_EQ(run.result.cursorY, 24);
  EXPECT_EQ(run.result.cursorX, 1);
}

TEST(DoorExit, RemoteCallerWithCarrierGetsTheFarewellOnTheLine) {
  Scenario scenario = dropFileScenario("GAP", "DOOR.SYS", annLeeDoorSys("COM1:", "19200"));
  DoorRun run = runDoorInit(scenario);
  EXPECT_EQ(run.field("portOpen"), "1");
  // No locked speed is set, so the port runs at the caller's own speed.
  EXPECT_EQ(run.field("portSpeed"), "19200");
  // The farewell is the last the caller gets, and its pause follows it: a
  // BBS that stops relaying when the door ends loses none of it.
  const std::string lastLine = std::string(54, ' ') + "\x1b[0;37;40m\r\n\x1b[0;1;33;40m";
  // Only the colour reset may follow the 54 blanks.
  EXPECT_TRUE(run.result.sentToCaller.ends_with(lastLine + "\x1b[0;37;40m"));
  EXPECT_GE(run.result.endMs, 2000);
  EXPECT_TRUE(statusRowsBlank(run.result.screen));
}

// With a speed above 0 the call counts as remote, even when COM5 could not be opened, so the
// farewell is not shown locally in its place.
TEST(DoorExit, NoFarewellWithoutACallerToSeeIt) {
  struct Case {
    const char* why;
    std::string port, speed;
    int64_t carrierDropAtMs;
  } cases[] = {
      {"carrier lost", "COM1:", "19200", 0},
      {"remote speed on a port that stays closed", "COM5:", "2400", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Scenario scenario = dropFileScenario("GAP", "DOOR.SYS", annLeeDoorSys(c.port, c.speed));
    // At 0 the carrier is gone from the start; -1 is for the case without a drop.
    scenario.carrierDropAtMs = c.carrierDropAtMs;
    DoorRun run = runDoorInit(scenario);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.result.sentToCaller.find(std::string(54, ' ')), std::string::npos);
    EXPECT_LT(run.result.endMs, 2000);
    // The status rows are cleared even when the farewell is left out.
    EXPECT_TRUE(statusRowsBlank(run.result.screen));
  }
}

// No CHAIN.TXT exists, so the start-up fails while the speed is still 0 and the call is treated as
// local.
TEST(DoorExit, DropFileErrorBeforeAnySpeedIsReadGivesTheLongFarewellLocally) {
  Scenario scenario;
  scenario.args = {"door.cfg"};
  scenario.files["door.cfg"] = DoorConfig{.bbsType = "WWIV"}.text();
  DoorRun run = runReadConfig(scenario);
  EXPECT_EQ(rowText(run.result.screen, 1), kMark + "ERROR: NODE1\\CHAIN.TXT not found!");
  EXPECT_EQ(run.field("configOk"), "1");
  // Column 14 lies in the blinking run of the long form, one row below the message.
  EXPECT_EQ(run.result.screen.attr(14, 2), 0x8C);
  EXPECT_GE(run.result.endMs, 2000);
}
