/*
 * Checks the two-row bar on screen rows 24 and 25 and the minute counts behind its time fields.
 * Where whole rows are compared, runBar fixes the clock of a virtual PC, fills in the caller, runs
 * a body there and hands back the final screen, which is held against rows built by rowWith.
 * Cursor, window and minute checks build their own Scenario and pass values out as text through
 * scenarioReport. The door's settings are globals, so a body must change them before it calls
 * statusLine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "base/door_info.h"
#include "base/keys.h"
#include "door/startup.h"
#include "door_fixture.h"
#include "host/pc/console.h"
#include "host/dos/process.h"
#include "support/scenario.h"
#include "sysop/status_line.h"
#include "term/call_time.h"
#include "term/key_input.h"

namespace {
// An 80-column row with each text placed at its column.
std::string rowWith(const std::vector<std::pair<int, std::string>>& texts) {
  // Columns count from 1, as on the screen. A text must end by column 80, since replace would
  // otherwise lengthen the row and no screen row could equal it: 15 characters at column 66 end
  // exactly at column 80.
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) row.replace(column - 1, text.size(), text);
  return row;
}

// Keeps the whole result beside the two row accessors, because some tests also look at the
// attributes.
struct BarRun {
  ScenarioResult result;
  std::string row24() const { return result.screen.row(24); }
  std::string row25() const { return result.screen.row(25); }
};

// Sets the moment from which the minutes used are counted. It does not touch the virtual PC's
// clock, so the distance between the two is what a test chooses.
void startAt(uint16_t hour, uint16_t minute, uint16_t second) {
  doorInfo.startHour = hour;
  doorInfo.startMinute = minute;
  doorInfo.startSecond = second;
}

// Runs body in the virtual PC at the given time of day, with the caller
// of the fixture, started at that moment; the screen is taken at the end.
BarRun runBar(int hour, int minute, int second, std::function<void()> body) {
  Scenario scenario;
  scenario.hour = hour, scenario.minute = minute, scenario.second = second;
  // The start time equals the clock here, so no minutes are used unless the body calls startAt
  // again. The body runs after these defaults and may replace any of them before it draws.
  scenario.entry = [body, hour, minute, second] {
    startAt(hour, minute, second);
    doorInfo.userName = "John Smith";
    doorInfo.programId = "Parrotone v1.0";
    doorInfo.securityLevel = 110;
    // The window ends at row 23, which leaves the bar's rows outside it: ordinary door output
    // cannot scroll them.
    conWindow(1, 1, 80, 23);
    body();
    halt(0);
  };
  return {runScenario(scenario)};
}

// All 160 cells must be black on grey, blanks included, so a gap left in the old colour between
// two texts is found as well.
bool barAttributes(const Screen& screen) {
  for (int y = 24; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (screen.attr(x, y) != 0x70) return false;
  return true;
}
}  // namespace

TEST(StatusLine, InformationPageOnALocalCall) {
  BarRun run = runBar(12, 0, 0, [] {
    // From 11:58:30 to 12:00:00 is 90 seconds, which counts as one whole minute; of the 60
    // allowed, 59 are left.
    startAt(11, 58, 30);
    statusLine(true);
  });
  EXPECT_EQ(run.row24(), rowWith({{2, "John Smith "}, {33, "Parrotone v1.0"}, {66, "Time On  :   1"}}));
  EXPECT_EQ(run.row25(), rowWith({{2, "Security Level: 110"}, {33, "[HOME] For Help"}, {52, "(LOCAL)"},
                                  {66, "Time Left : 59"}}));
  EXPECT_TRUE(barAttributes(run.result.screen));
}

// The start column is 55 less half the length, rounded down: the 7 characters of "(19200)" start
// at 55 - 3 = 52, the 8 of "(115200)" at 55 - 4 = 51. With 30 minutes allowed and 35 used since
// 11:25, the time left is -5, shown with its sign.
TEST(StatusLine, SpeedIsCentredOnColumn55AndTimeLeftCanGoNegative) {
  struct Case {
    int32_t baud;
    int column;
    std::string text;
  } cases[] = {{19200, 52, "(19200)"}, {115200, 51, "(115200)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t baud = c.baud;
    BarRun run = runBar(12, 0, 0, [baud] {
      doorInfo.baudRate = baud;
      doorInfo.minutesAllowed = 30;
      startAt(11, 25, 0);
      statusLine(true);
    });
    EXPECT_EQ(run.row25(), rowWith({{2, "Security Level: 110"}, {33, "[HOME] For Help"}, {c.column, c.text},
                                    {66, "Time Left : -5"}}));
    EXPECT_EQ(run.row24().substr(65), "Time On  :  35 ");
  }
}

TEST(StatusLine, HelpPageWithRedrawLeavesNothingOfTheInformationPage) {
  BarRun run = runBar(12, 0, 0, [] {
    statusLine(true);
    // The information page is already on screen, so the exact rows expected below also prove that
    // the redraw blanked the cells between the help texts.
    statusPage = 1;
    statusLine(true);
  });
  EXPECT_EQ(run.row24(), rowWith({{2, "[F6] Take 5 Minutes"}, {30, "[ALT]+[D] Drop To DOS"}, {65, "[F9] Quit Door"}}));
  EXPECT_EQ(run.row25(), rowWith({{2, "[F7] Give 5 Minutes"}, {30, "[F10] Chat Mode"}}));
  EXPECT_TRUE(barAttributes(run.result.screen));
}

TEST(StatusLine, WithoutRedrawTextsAreWrittenOverInPlace) {
  BarRun run = runBar(12, 0, 0, [] {
    doorInfo.minutesAllowed = 100;
    statusLine(true);
    doorInfo.minutesAllowed = 95;
    doorInfo.userName = "Al";
    // Without the redraw the rows are not blanked first. "Al " covers three cells of "John Smith",
    // from which "n Smith" remains, while the time field has a fixed width, so " 95" fully covers
    // "100".
    statusLine(false);
  });
  EXPECT_EQ(run.row25().substr(65), "Time Left : 95 ");
  // The shorter name covers only the start of the longer one.
  EXPECT_EQ(run.row24().substr(0, 13), " Al n Smith  ");
}

TEST(StatusLine, DrawsNothingWhenTheBarIsOff) {
  BarRun run = runBar(12, 0, 0, [] {
    // The window is widened for one clear so that rows 24 and 25 are known to be blank in 0x07;
    // anything the bar drew afterwards would show against that.
    conWindow(1, 1, 80, 25);
    conClear();
    conWindow(1, 1, 80, 23);
    statusBarOn = false;
    statusLine(true);
  });
  EXPECT_EQ(run.row24(), std::string(80, ' '));
  EXPECT_EQ(run.result.screen.attr(1, 24), 0x07);
}

// The bar is drawn outside the door's window in another colour, so statusLine has to put back all
// it changes or the door's next output would land elsewhere. The report prints the attribute in
// decimal, so 0x1E appears as 30.
TEST(StatusLine, LeavesCursorWindowAttributeAndShapeAsTheyWere) {
  Scenario scenario;
  scenario.entry = [] {
    conWindow(1, 1, 80, 23);
    conGotoXY(5, 7);
    conAttr = 0x1E;
    uint16_t shape = conCursorShape();
    statusLine(true);
    ConsoleWindow w = conCurrentWindow();
    std::ostringstream out;
    out << conWhereX() << "," << conWhereY() << " " << w.x1 << "," << w.y1 << "," << w.x2 << ","
        << w.y2 << " " << int(conAttr) << " " << (conCursorShape() == shape) << " "
        << (savedCursorShape == shape);
    scenarioReport(out.str());
    halt(0);
  };
  ScenarioResult result = runScenario(scenario);
  EXPECT_EQ(result.report, "5,7 1,1,80,23 30 1 1");
}

TEST(Cursor, HideThenShowGivesBackTheShapeReadFirst) {
  Scenario scenario;
  scenario.entry = [] {
    uint16_t shape = conCursorShape();
    hideCursor();
    std::ostringstream out;
    // The shape is read between the two calls, while the cursor is hidden; std::hex makes the
    // report show it as 2000.
    out << std::hex << conCursorShape() << " ";
    showCursor();
    out << (conCursorShape() == shape) << " " << (savedCursorShape == shape);
    scenarioReport(out.str());
    halt(0);
  };
  EXPECT_EQ(runScenario(scenario).report, "2000 1 1");
}

// Seconds count, and only full minutes are taken: 10:00:30 to 10:01:29 is 59 seconds and gives 0,
// one second more gives 1. A clock that reads earlier than the start means midnight has passed, so
// 23:59:30 to 0:00:31 is 61 seconds and gives 1. The time left is the 20 allowed less that, and
// goes below zero.
TEST(TimeAccounting, MinutesUsedCountsWholeMinutesAcrossMidnight) {
  struct Case {
    int startH, startM, startS, nowH, nowM, nowS;
    int used;
  } cases[] = {
      {23, 59, 30, 0, 0, 31, 1}, {10, 0, 30, 10, 1, 29, 0}, {10, 0, 30, 10, 1, 30, 1},
      {8, 0, 0, 8, 0, 0, 0},     {0, 0, 0, 23, 59, 59, 1439},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used);
    Scenario scenario;
    scenario.hour = c.nowH, scenario.minute = c.nowM, scenario.second = c.nowS;
    Case copy = c;
    scenario.entry = [copy] {
      startAt(copy.startH, copy.startM, copy.startS);
      doorInfo.minutesAllowed = 20;
      scenarioReport(std::to_string(minutesUsed()) + " " + std::to_string(minutesLeft()));
      halt(0);
    };
    EXPECT_EQ(runScenario(scenario).report, std::to_string(c.used) + " " + std::to_string(20 - c.used));
  }
}

// Four digits fill columns 77-80 and the bar stays in place; longer numbers
// are held at what four columns show.
TEST(StatusLine, TimeFieldsKeepFourDigitsWithinTheirColumns) {
  // With the start at 23:59 nothing is used, so the time left equals the minutes allowed. In the
  // last case 1439 minutes are used, and 60 - 1439 = -1379 is held at -999, the lowest value that
  // fits four columns.
  struct Case {
    int16_t minutesAllowed;
    int startHour, startMinute;  // the clock reads 23:59:00
    const char* timeOn;
    const char* timeLeft;
  } cases[] = {
      {1000, 23, 59, "Time On  :   0", "Time Left :1000"}, {9999, 23, 59, "Time On  :   0", "Time Left :9999"},
      {32767, 23, 59, "Time On  :   0", "Time Left :9999"}, {10000, 23, 59, "Time On  :   0", "Time Left :9999"},
      {-100, 23, 59, "Time On  :   0", "Time Left :-100"},  {-32768, 23, 59, "Time On  :   0", "Time Left :-999"},
      {999, 23, 59, "Time On  :   0", "Time Left :999"},    {60, 0, 0, "Time On  : 1439", "Time Left :-999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeLeft);
    const Case copy = c;
    BarRun run = runBar(23, 59, 0, [copy] {
      doorInfo.minutesAllowed = copy.minutesAllowed;
      startAt(copy.startHour, copy.startMinute, 0);
      // Drawn twice, once with and once without the redraw, because both ways must keep the field
      // within its columns. Four digits reach row 25 column 80, the last cell of the screen, and a
      // scroll there would move the rows compared below.
      statusLine(true);
      statusLine(false);
    });
    EXPECT_EQ(run.row24(), rowWith({{2, "John Smith "}, {33, "Parrotone v1.0"}, {66, c.timeOn}}));
    EXPECT_EQ(run.row25(), rowWith({{2, "Security Level: 110"}, {33, "[HOME] For Help"}, {52, "(LOCAL)"},
                                    {66, c.timeLeft}}));
    EXPECT_TRUE(barAttributes(run.result.screen));
  }
}

// A drop file's 40000 minutes are held at 32767: the call goes on until the
// sysop ends it, and the bar shows what its columns hold.
TEST(TimeAccounting, ATimeLimitPastTheRecordKeepsTheCallGoing) {
  Scenario s = remoteDoor(true, 40000);
  keysAt(s, 90 * 1000, extendedKey(scan::kF9));
  // Taken one second before F9: 89 seconds are one whole minute, and the 32766 left are shown as
  // 9999.
  s.snapshotsAtMs = {89 * 1000};
  s.entry = [] {
    doorInit();
    // The loop has no exit of its own, so the run ends through F9 inside doorReadKey. An end
    // before 90 seconds or an "expired" message would mean that the time limit had cut the call
    // off.
    for (;;) doorReadKey();
  };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_GE(r.endMs, 90 * 1000);
  EXPECT_EQ(r.sentToCaller.find("expired"), std::string::npos);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(r.snapshots[0].text(66, 79, 24), "Time On  :   1");
  EXPECT_EQ(r.snapshots[0].text(66, 80, 25), "Time Left :9999");
}
