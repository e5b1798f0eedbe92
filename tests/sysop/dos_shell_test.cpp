#include <gtest/gtest.h>

#include "base/keys.h"
#include "door_fixture.h"
#include "host/pc/keyboard.h"
#include "repaint_scene.h"

namespace {

// The first bytes the shell sends: yellow, an empty line, the message.
const std::string kShellStart =
    "\x1b[0;1;33;40m\x1b[0;37;40m\r\n\x1b[0;1;33;40mYour sysop has dropped to DOS.....";

struct ShellCase {
  const char* name;
  void (*useShell)();
  bool marks;
};
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class DosShell : public testing::TestWithParam<ShellCase> {};

// Alt-D while the door waits: the shell runs (or cannot start), then the
// caller's screen is repainted and the local screen, cursor and colour are
// as they were.
TEST_P(DosShell, RunsTheInterpreterAndGivesBothScreensBack) {
  GetParam().useShell();
  Scenario s = remoteDoor(true);
  keysAt(s, 1000, extendedKey(scan::kAltD));
  s.snapshotsAtMs = {900, 15000};
  s.entry = takeOverAndGiveBack;
  const ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.snapshots.size(), 2u);

  EXPECT_EQ(r.fileExists("SHELL.MRK"), GetParam().marks);
  if (GetParam().marks) {
    EXPECT_EQ(r.readFile("SHELL.MRK"), "shell\n");
  }

  EXPECT_EQ(r.report, "51,12 11/4|51,12 11/4");
  EXPECT_TRUE(sameRepaintedArea(r.snapshots[0], r.snapshots[1]));
  EXPECT_EQ(r.snapshots[1].text(1, 80, 24), r.snapshots[0].text(1, 80, 24));

  const std::string& sent = r.sentToCaller;
  EXPECT_EQ(sent.find("Type EXIT"), std::string::npos);
  const size_t shellStart = sent.find(kShellStart);
  ASSERT_NE(shellStart, std::string::npos);
  const CallerScreen before = callerScreen(sent.substr(0, shellStart));
  const CallerScreen after = callerScreen(sent);
  EXPECT_TRUE(sameRepaintedArea(before, after));
  EXPECT_EQ(after.cursorX, before.cursorX);
  EXPECT_EQ(after.cursorY, before.cursorY);
  EXPECT_EQ(after.chars[2].substr(4, 11), "red on blue");
  // The caller's colour and cursor come back last.
  const std::string ending = "\x1b[0;1;36;41m \b\x1b[12;51H";
  ASSERT_GE(sent.size(), ending.size());
  EXPECT_EQ(sent.substr(sent.size() - ending.size()), ending);
}

INSTANTIATE_TEST_SUITE_P(SysopKeys, DosShell,
                         testing::Values(ShellCase{"MarkingShell", useMarkingShell, true},
                                         ShellCase{"MissingShell", useMissingShell, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The shell from the game's own first screen, which waits for a key.
TEST(DosShellInTheGame, RepaintsTheVersionScreen) {
  useMarkingShell();
  Scenario s = remoteDoor(true);
  keysAt(s, 5000, extendedKey(scan::kAltD));
  s.snapshotsAtMs = {4900, 20000};
  s.limitMs = 21000;
  const ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_TRUE(r.fileExists("SHELL.MRK"));
  EXPECT_TRUE(r.snapshots[0].contains("Parrotone v1.0."));
  EXPECT_TRUE(sameRepaintedArea(r.snapshots[0], r.snapshots[1]));
  const size_t shellStart = r.sentToCaller.find(kShellStart);
  ASSERT_NE(shellStart, std::string::npos);
  const CallerScreen before = callerScreen(r.sentToCaller.substr(0, shellStart));
  const CallerScreen after = callerScreen(r.sentToCaller);
  EXPECT_TRUE(sameRepaintedArea(before, after));
  EXPECT_EQ(after.cursorX, before.cursorX);
  EXPECT_EQ(after.cursorY, before.cursorY);
}

}  // namespace
