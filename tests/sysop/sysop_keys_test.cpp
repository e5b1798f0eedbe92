/*
 * Drives the sysop's hot keys from timed key presses in a virtual PC and reads their effect from
 * the bar, the minutes and the way the run ends. The presses are queued in the Scenario before it
 * starts; inside it the door is initialised and then reads keys, either through sysopKey, to see
 * what one press returns, or through doorReadKey, as the door's screens do. Results leave the run
 * as report text, snapshots or the bytes sent to the caller. Keys pressed locally can be commands,
 * while bytes from the line must stay characters.
 */
#include "base/keys.h"
#include "sysop/sysop_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "base/door_info.h"
#include "door/startup.h"
#include "door_fixture.h"
#include "host/pc/keyboard.h"
#include "sysop/chat.h"
#include "sysop/status_line.h"
#include "term/key_input.h"

namespace {

// The door waiting for keys, as its screens do.
void waitForKeys() {
  // Never returns: a test that uses it must end the run with a key that quits or with a time
  // limit.
  doorInit();
  for (;;) doorReadKey();
}

// Each press is reported with what sysopKey gave back and the time-left
// field of the status bar right after it.
void pressKeysAndReport(int16_t minutesAllowed, int presses) {
  // The minutes are set after doorInit, so that the start-up cannot replace them, and the bar is
  // drawn once so that it shows them before the first press. The presses come a second apart, so
  // sysopKey has to wait for one, act on it and redraw before it returns.
  doorInit();
  doorInfo.minutesAllowed = minutesAllowed;
  statusLine(true);
  for (int i = 0; i < presses; ++i) {
    const int key = sysopKey();
    scenarioReport(std::to_string(key) + "|" + localScreen().text(66, 80, 25) + "\n");
  }
  scenarioReport("minutes " + std::to_string(doorInfo.minutesAllowed));
}

// The expected text holds one line for each press, the returned key and the 15 columns of the time
// field, then the final minutes. A key of 0 means that the press was used up and the door gets no
// character.
struct TimeKeyCase {
  const char* name;
  char scanCode;
  int16_t from;
  const char* expected;
};
void PrintTo(const TimeKeyCase& c, std::ostream* os) { *os << c.name; }

class TimeKeys : public testing::TestWithParam<TimeKeyCase> {};

TEST_P(TimeKeys, ChangeTheMinutesAndRedrawTheBarAfterEachPress) {
  const TimeKeyCase& c = GetParam();
  Scenario s = localDoor();
  // Three presses at 1, 2 and 3 seconds show that the change adds up and that the limit, once
  // reached, holds for the next press too.
  for (int i = 0; i < 3; ++i) keysAt(s, 1000 * (i + 1), extendedKey(c.scanCode));
  s.entry = [&] { pressKeysAndReport(c.from, 3); };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.report, c.expected);
}

// Each press moves the minutes by 5. From 32760 F7 gives 32765 and then stays at 32767; from
// -32760 F6 gives -32765 and then stays at -32768. The bar shows 9999 and -999 there, so the last
// line of the report is what proves the stored value.
INSTANTIATE_TEST_SUITE_P(
    SysopKeys, TimeKeys,
    testing::Values(
        TimeKeyCase{"F6BelowZero", scan::kF6, 10,
                    "0|Time Left :  5 \n0|Time Left :  0 \n0|Time Left : -5 \nminutes -5"},
        TimeKeyCase{"F7", scan::kF7, 90,
                    "0|Time Left : 95 \n0|Time Left :100 \n0|Time Left :105 \nminutes 105"},
        // Held at the largest minutes: wrapping to a negative time would end the call.
        TimeKeyCase{"F7AtTheLimit", scan::kF7, 32760,
                    "0|Time Left :9999\n0|Time Left :9999\n0|Time Left :9999\nminutes 32767"},
        TimeKeyCase{"F6AtTheLimit", scan::kF6, -32760,
                    "0|Time Left :-999\n0|Time Left :-999\n0|Time Left :-999\nminutes -32768"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SysopKeys, OrdinaryKeysPassAndOtherExtendedKeysDoNothing) {
  Scenario s = localDoor();
  // F1, Alt-X, PgUp, End, then an ordinary key.
  keysAt(s, 1000, extendedKey(59) + extendedKey(45) + extendedKey(73) + extendedKey(79) + "q");
  s.entry = [] {
    doorInit();
    const Screen before = localScreen();
    std::string keys;
    // The four extended keys each give 0; 113 is the character code of "q", which shows that a key
    // after them is still read properly.
    for (int i = 0; i < 5; ++i) keys += std::to_string(sysopKey()) + " ";
    const Screen after = localScreen();
    // 80 by 25 cells of two bytes make 4000, so a change of colour alone would be noticed too.
    const bool same = std::equal(before.cells, before.cells + 4000, after.cells);
    scenarioReport(keys + (same ? "same" : "changed") + " page " + std::to_string(statusPage) +
                   " minutes " + std::to_string(doorInfo.minutesAllowed));
  };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "0 0 0 0 113 same page 0 minutes 60");
}

TEST(SysopKeys, HomeSwitchesBetweenTheTwoPagesClearingTheRows) {
  Scenario s = localDoor();
  keysAt(s, 1000, extendedKey(scan::kHome));
  keysAt(s, 2000, extendedKey(scan::kHome));
  s.snapshotsAtMs = {1500, 2500};
  // waitForKeys does not return and Home does not quit, so the time limit ends this run, after the
  // second snapshot.
  s.limitMs = 3000;
  s.entry = waitForKeys;
  const ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 2u);
  const Screen& help = r.snapshots[0];
  const Screen& info = r.snapshots[1];
  EXPECT_EQ(help.row(24), std::string(" [F6] Take 5 Minutes") + std::string(9, ' ') +
                              "[ALT]+[D] Drop To DOS" + std::string(14, ' ') + "[F9] Quit Door" +
                              std::string(2, ' '));
  EXPECT_EQ(help.row(25), std::string(" [F7] Give 5 Minutes") + std::string(9, ' ') +
                              "[F10] Chat Mode" + std::string(36, ' '));
  EXPECT_EQ(info.text(1, 8, 24), " Tester ");
  EXPECT_EQ(info.ch(65, 24), ' ');  // "[F9]" would show here without the clearing
  // The help page has "[F10]" from column 30 and the information page starts its text at column
  // 33, so these three cells are blank only if the row was cleared in between.
  EXPECT_EQ(info.text(30, 32, 25), "   ");
  EXPECT_EQ(info.text(33, 47, 25), "[HOME] For Help");
  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(help.attr(x, 24), 0x70);
    EXPECT_EQ(info.attr(x, 25), 0x70);
  }
}

TEST(SysopKeys, F9EndsTheDoorAtOnceWithTheFarewell) {
  Scenario s = remoteDoor(true);
  keysAt(s, 1000, extendedKey(scan::kF9));
  s.entry = waitForKeys;
  const ScenarioResult r = runScenario(s);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_LT(r.endMs, 60000);  // long before any watchdog
  // The colour sequence stands for blinking bright red on black; the blanks after it are the start
  // of the farewell line as the caller receives it.
  EXPECT_NE(r.sentToCaller.find("\x1b[0;5;1;31;40m" + std::string(12, ' ')), std::string::npos);
  EXPECT_EQ(r.screen.row(24), std::string(80, ' '));
  EXPECT_EQ(r.screen.row(25), std::string(80, ' '));
}

// Bytes from the line are the caller's characters: none of them is ever
// taken for one of the sysop's keys, whatever it looks like.
TEST(SysopKeys, CallerBytesThatLookLikeHotKeysAreCharacters) {
  useMarkingShell();
  // The literal is split after the escape because "d" is a hex digit and would be read as part of
  // "\x1b". The zero bytes are added as strings of their own, since a literal would be cut at the
  // first one. After a zero, "C", " ", "D" and "@" have the values of the scan codes of F9, Alt-D,
  // F10 and F6.
  const std::string bytes = std::string(
                                "\x1b"
                                "d"
                                "\x1b[21~"
                                "\x1b[20~") +
                            std::string(1, '\0') + "C" + std::string(1, '\0') + " " +
                            std::string(1, '\0') + "D" + std::string(1, '\0') + "@";
  Scenario s = remoteDoor(true, 10);
  callerAt(s, 1000, bytes);
  s.entry = [&] {
    doorInit();
    std::string got;
    // Asks for exactly as many keys as bytes were sent. A byte taken as a hot key would be missing
    // from the text, and its effect would show in the minutes, the chat flag or the file checked
    // below.
    for (size_t i = 0; i < bytes.size(); ++i) got += doorReadKey();
    scenarioReport(got == bytes ? "all characters" : "lost or changed");
    scenarioReport(" minutes " + std::to_string(doorInfo.minutesAllowed));
    scenarioReport(chatActive ? " chat" : " no chat");
  };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.report, "all characters minutes 10 no chat");
  EXPECT_FALSE(r.fileExists("SHELL.MRK"));
}

}  // namespace
