#include "base/keys.h"
#include "sysop/chat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/startup.h"
#include "door_fixture.h"
#include "host/pc/clock.h"
#include "host/pc/keyboard.h"
#include "repaint_scene.h"
#include "support/hostile_names.h"
#include "sysop/sysop_keys.h"

namespace {

constexpr char kEsc = '\x1b';
const std::string kEscKey(1, kEsc);

std::string pad(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The door waits in sysopKey; F10 at 1000 starts the chat.
Scenario chatDoor(bool ansi) {
  Scenario s = remoteDoor(ansi);
  keysAt(s, 1000, extendedKey(scan::kF10));
  s.entry = [] {
    doorInit();
    sysopKey();
    scenarioReport(chatActive ? "still active" : "ended");
    sleepMs(60000);
  };
  return s;
}

// Types on one side of the split screen; the screen is taken at 20000 and
// the sysop's ESC ends the chat at 21000. Each echoed key costs the line
// some milliseconds, so the times leave room.
ScenarioResult splitChat(bool sysop, const std::string& typed) {
  Scenario s = chatDoor(true);
  if (sysop)
    keysAt(s, 1100, typed);
  else
    callerAt(s, 1100, typed);
  keysAt(s, 21000, kEscKey);
  s.snapshotsAtMs = {20000};
  return runScenario(s);
}

TEST(SplitChat, DrawsTheBannerAndEndsOnTheSysopsEsc) {
  const ScenarioResult r = splitChat(true, "");
  ASSERT_EQ(r.snapshots.size(), 1u);
  const Screen& chat = r.snapshots[0];
  const std::string banner = chat.row(11);
  EXPECT_EQ(banner.substr(0, 32), std::string(32, '\xCD'));
  EXPECT_EQ(banner.substr(32, 13), "[ Chat Mode ]");
  EXPECT_EQ(banner.substr(45), std::string(35, '\xCD'));
  for (int x = 1; x <= 80; ++x) {
    const bool green = x >= 34 && x <= 44;
    EXPECT_EQ(chat.attr(x, 11), green ? 0x0A : 0x0E) << "column " << x;
  }
  for (int y : {1, 10, 12, 21}) EXPECT_EQ(chat.row(y), std::string(80, ' '));
  EXPECT_EQ(r.report, "ended");
  // The caller's screen is cleared as every other clear does it: a VT
  // terminal takes a form feed for a line feed.
  EXPECT_TRUE(r.sentToCaller.starts_with("\x1b[2J\x1b[H")) << r.sentToCaller.substr(0, 20);
  EXPECT_EQ(r.sentToCaller.find('\f'), std::string::npos);
}

// The caller's chat is shown key by key, as typed: a code in it is never
// carried out, so the hostile names (those without control bytes, which
// chat shows as they are) appear as their characters in the caller's
// colour, nine to a screen, and nothing clears, waits or rings.
TEST(SplitChat, CodesTypedByTheCallerShowAsTheirCharacters) {
  std::vector<std::string> typed;
  for (const HostileName& c : hostileNames())
    if (c.what != "control bytes" && c.name.size() < 80) typed.push_back(c.name);
  for (size_t first = 0; first < typed.size(); first += 9) {
    const size_t count = std::min<size_t>(9, typed.size() - first);
    std::string keys;
    for (size_t i = 0; i < count; ++i) keys += typed[first + i] + "\r";
    const ScenarioResult r = splitChat(false, keys);
    ASSERT_EQ(r.snapshots.size(), 1u);
    const Screen& chat = r.snapshots[0];
    for (size_t i = 0; i < count; ++i) {
      const int row = 12 + static_cast<int>(i);
      EXPECT_EQ(chat.row(row), pad(typed[first + i]));
      EXPECT_EQ(chat.attr(static_cast<int>(typed[first + i].size()), row), 0x0B) << typed[first + i];
    }
    EXPECT_EQ(chat.text(33, 45, 11), "[ Chat Mode ]");
    EXPECT_EQ(r.sentToCaller.find('\x07'), std::string::npos);
    EXPECT_EQ(r.report, "ended");
  }
}

struct WrapCase {
  const char* name;
  bool sysop;
  std::string typed;
  std::string firstRow, secondRow;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class SplitChatWrap : public testing::TestWithParam<WrapCase> {};

// The 80th key of a line wraps: a word in progress moves to the next row,
// a line without a blank just continues there. The "+" typed after shows
// where each side's cursor went on.
TEST_P(SplitChatWrap, MovesTheLastWordToTheNextRow) {
  const WrapCase& c = GetParam();
  const ScenarioResult r = splitChat(c.sysop, c.typed + "+");
  ASSERT_EQ(r.snapshots.size(), 1u);
  const Screen& chat = r.snapshots[0];
  const int top = c.sysop ? 1 : 12;
  EXPECT_EQ(chat.row(top), pad(c.firstRow));
  EXPECT_EQ(chat.row(top + 1), pad(c.secondRow));
  EXPECT_EQ(chat.attr(1, top + 1), c.sysop ? 0x0F : 0x0B);
  EXPECT_EQ(chat.row(c.sysop ? 12 : 1), std::string(80, ' '));
}

const std::string k79(79, 'a');
const std::string kSecondWord(73, 'x');

INSTANTIATE_TEST_SUITE_P(
    Chat, SplitChatWrap,
    testing::Values(
        WrapCase{"SysopLongWord", true, k79 + "b", k79, "b+"},
        WrapCase{"SysopTwoWords", true, "hello " + kSecondWord + "y", "hello", kSecondWord + "y+"},
        WrapCase{"CallerLongWord", false, k79 + "b", k79, "b+"},
        WrapCase{"CallerTwoWords", false, "hello " + kSecondWord + "y", "hello",
                 kSecondWord + "y+"},
        WrapCase{"BlankInColumn79", true, std::string(78, 'c') + " d", std::string(78, 'c'), "d+"},
        WrapCase{"BackspaceAtColumn1", true, "\b\bab\bc\r", "ac", "+"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten lines on one half: its last four rows move to the top, the rest of
// the half is blank and typing goes on in the fifth row.
TEST(SplitChat, EachHalfScrollsByItself) {
  for (const bool sysop : {true, false}) {
    const int top = sysop ? 1 : 12;
    std::string typed;
    for (int i = 0; i < 10; ++i) typed += "L" + std::to_string(top + i) + "\r";
    const ScenarioResult r = splitChat(sysop, typed + "Z");
    ASSERT_EQ(r.snapshots.size(), 1u);
    const Screen& chat = r.snapshots[0];
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(chat.row(top + i), pad("L" + std::to_string(top + 6 + i))) << "sysop " << sysop;
    EXPECT_EQ(chat.row(top + 4), pad("Z"));
    for (int y = top + 5; y < top + 10; ++y) EXPECT_EQ(chat.row(y), std::string(80, ' '));
    EXPECT_EQ(chat.text(33, 45, 11), "[ Chat Mode ]");
    EXPECT_EQ(chat.row(sysop ? 12 : 1), std::string(80, ' '));
  }
}

// F10 does not start a second chat; the caller's ESC, even as the first
// key after that hot key, is a character; the shell runs inside the chat and
// gives the chat screen back.
TEST(SplitChat, HotKeysAndTheCallersEscDuringTheChat) {
  useMarkingShell();
  Scenario s = chatDoor(true);
  keysAt(s, 1100, "a");
  keysAt(s, 2000, extendedKey(scan::kF10));
  callerAt(s, 2500, kEscKey + "x");
  keysAt(s, 3000, "b");
  keysAt(s, 4000, extendedKey(scan::kAltD) + "c");
  keysAt(s, 21000, kEscKey);
  s.snapshotsAtMs = {900, 20000, 40000};
  const ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 3u);
  const Screen& chat = r.snapshots[1];
  EXPECT_EQ(chat.row(1), pad("abc"));
  EXPECT_EQ(chat.row(12), pad(kEscKey + "x"));
  EXPECT_EQ(chat.attr(1, 12), 0x0B);
  EXPECT_EQ(chat.text(33, 45, 11), "[ Chat Mode ]");
  EXPECT_TRUE(r.fileExists("SHELL.MRK"));
  EXPECT_NE(r.sentToCaller.find(kEscKey + "x"), std::string::npos);
  // One ESC ended the one chat.
  EXPECT_TRUE(sameRepaintedArea(r.snapshots[0], r.snapshots[2]));
  EXPECT_EQ(r.report, "ended");
}

TEST(SplitChat, IsChosenWithAnsiOffWhenTheTerminalAnswers) {
  Scenario s = chatDoor(false);
  callerAt(s, 1100, "\x1b[1;1R");
  keysAt(s, 5000, "a");
  s.snapshotsAtMs = {5500};
  s.limitMs = 6000;
  const ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 1u);
  // Without ANSI nothing positions the banner: it runs from the top left.
  EXPECT_EQ(r.snapshots[0].row(1), std::string(80, '\xCD'));
  EXPECT_FALSE(r.snapshots[0].contains("Chat mode entered"));
  EXPECT_EQ(r.sentToCaller.find("\x1b[0;"), std::string::npos);
}

struct RestoreCase {
  const char* name;
  bool ansi;
  const char* chatStart;  // the first bytes the chat sends
};
void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class ChatEnd : public testing::TestWithParam<RestoreCase> {};

TEST_P(ChatEnd, GivesBothScreensBack) {
  const RestoreCase& c = GetParam();
  Scenario s = remoteDoor(c.ansi);
  keysAt(s, 1000, extendedKey(scan::kF10));
  keysAt(s, 5000, "hi there\r");
  callerAt(s, 6000, "yo");
  keysAt(s, 8000, kEscKey);
  s.snapshotsAtMs = {900, 20000};
  s.entry = takeOverAndGiveBack;
  const ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_TRUE(sameRepaintedArea(r.snapshots[0], r.snapshots[1]));

  const std::string& sent = r.sentToCaller;
  const size_t chatStart = sent.find(c.chatStart);
  ASSERT_NE(chatStart, std::string::npos);
  const CallerScreen before = callerScreen(sent.substr(0, chatStart));
  const CallerScreen after = callerScreen(sent);
  EXPECT_TRUE(sameRepaintedArea(before, after));
  if (c.ansi) {
    EXPECT_EQ(r.report, "51,12 11/4|51,12 11/4");
    EXPECT_EQ(after.cursorX, before.cursorX);
    EXPECT_EQ(after.cursorY, before.cursorY);
  }
}

INSTANTIATE_TEST_SUITE_P(Chat, ChatEnd,
                         testing::Values(RestoreCase{"Split", true, "\x1b[2J\x1b[H\x1b[11;1H"},
                                         RestoreCase{"Plain", false, "\x1b[6n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With ANSI off and no answer to the check: one running text for both.
TEST(PlainChat, WrapsAtColumn80AndRefreshesTheBarEachMinute) {
  Scenario s = chatDoor(false);
  keysAt(s, 5000, "hello " + kSecondWord + "y");
  keysAt(s, 10000, "\r" + k79 + "b");
  callerAt(s, 15000, std::string(1, '\0') + "C" + kEscKey);
  keysAt(s, 20000, "k");
  keysAt(s, 64000, kEscKey);
  s.snapshotsAtMs = {30000, 63000, 90000};
  const ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 3u);
  const Screen& chat = r.snapshots[0];
  EXPECT_EQ(chat.row(2), pad("Chat mode entered.........."));
  EXPECT_EQ(chat.row(3), std::string(80, ' '));
  EXPECT_EQ(chat.row(4), pad("hello"));
  EXPECT_EQ(chat.row(5), pad(kSecondWord + "y"));
  EXPECT_EQ(chat.row(7), k79 + "b");
  // The caller's NUL F9 look-alike and ESC are characters (NUL shows as
  // nothing); the chat goes on.
  EXPECT_EQ(chat.row(8), pad("C" + kEscKey + "k"));
  EXPECT_EQ(r.snapshots[1].text(66, 79, 24), "Time On  :   1");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.report, "ended");
  EXPECT_NE(r.sentToCaller.find("Chat mode ended.........."), std::string::npos);
  EXPECT_FALSE(r.snapshots[2].contains("Chat mode"));
}

TEST(PlainChat, LossOfCarrierEndsTheDoor) {
  Scenario s = chatDoor(false);
  keysAt(s, 5000, "a");
  s.carrierDropAtMs = 6000;
  const ScenarioResult r = runScenario(s);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.report, "");
  EXPECT_LT(r.endMs, 60000);
  EXPECT_EQ(r.sentToCaller.find("Chat mode ended"), std::string::npos);
}

}  // namespace
