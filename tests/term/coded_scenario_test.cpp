// Coded text that needs the clock, a key or the current directory.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/door_info.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "host/dos/process.h"
#include "support/scenario.h"
#include "term/door_window.h"
#include "term/coded.h"

namespace {

// Takes a copy of the scenario, so a test can set the clock, the keys or the files first. The body
// is a plain function pointer, which means that a lambda passed here cannot capture anything.
ScenarioResult runCoded(Scenario s, void (*body)()) {
  s.entry = [body] {
    doorWindow();
    body();
    halt(0);
  };
  return runScenario(s);
}

TEST(CodedClock, TimeAndDateWithoutLeadingZeros) {
  struct Case {
    int hour, minute, second;
    const char* shown;
  } cases[] = {{14, 3, 9, "14:3:9 12-21-2026"}, {9, 5, 7, "9:5:7 12-21-2026"}, {0, 0, 0, "0:0:0 12-21-2026"}};
  for (const Case& c : cases) {
    Scenario s;
    s.hour = c.hour;
    s.minute = c.minute;
    s.second = c.second;
    const ScenarioResult r = runCoded(s, [] { writeCoded("`TM `dt"); });
    // All 17 columns are compared, the length of the longest case, with the shorter ones padded by
    // blanks; a leading zero or a stray character would show.
    EXPECT_EQ(r.screen.text(1, 17, 1), std::string(c.shown) + std::string(17 - std::string(c.shown).size(), ' '));
  }
  Scenario march;
  march.month = 3;
  march.day = 9;
  // The bar character right after the year shows that nothing is added behind the date.
  EXPECT_EQ(runCoded(march, [] { writeCoded("`DT|"); }).screen.text(1, 9, 1), "3-9-2026|");
}

TEST(CodedPause, PaCodeWaitsForAKeyAndDropsIt) {
  Scenario s;
  s.keys = {{5000, "k"}};
  // The key comes at 5 seconds, so an end before that would mean that the code did not wait. The
  // blank after "ab" shows that the key itself was not echoed.
  const ScenarioResult r = runCoded(s, [] { writeCoded("a`PAb"); });
  EXPECT_EQ(r.screen.text(1, 3, 1), "ab ");
  EXPECT_GE(r.endMs, 5000);
}

TEST(PausePrompt, ShowsThePromptThenBlanksItsRow) {
  Scenario s;
  s.keys = {{5000, "k"}};
  // Taken while the prompt still waits, three seconds before the key.
  s.snapshotsAtMs = {2000};
  s.entry = [] {
    doorWindow();
    // The bottom row of the window is the hard case: filling all 80 columns there makes the window
    // scroll.
    conGotoXY(1, 23);
    pausePrompt();
    scenarioReport(std::to_string(codedForeground));
    halt(0);
  };
  const ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 1u);
  const Screen& shown = r.snapshots[0];
  EXPECT_EQ(shown.text(1, 9, 23), "= pause =");
  EXPECT_EQ(shown.attr(1, 23), 0x07);
  EXPECT_EQ(shown.attr(3, 23), 0x0F);
  EXPECT_EQ(shown.attr(9, 23), 0x07);
  EXPECT_EQ(r.report, "7");
  // The 80th blank wrapped and scrolled: the prompt's row moved up, blank.
  EXPECT_EQ(r.screen.row(22), std::string(80, ' '));
  EXPECT_EQ(r.screen.row(23), std::string(80, ' '));
  EXPECT_EQ(r.cursorX, 1);
  EXPECT_EQ(r.cursorY, 23);
}

TEST(BadWords, WordsOfTheNamedFileAreMaskedWhileItExists) {
  Scenario s;
  // Blanks around a word and the empty line must not count: an entry kept as "  Heck " would not
  // match inside "HECKLE".
  s.files["BADWORDS.DAT"] = "darn\r\n  Heck \r\n\r\n";
  s.entry = [] {
    doorWindow();
    doorInfo.alias = "xdarn";
    setBadWordFile("BADWORDS.DAT");
    // Letter case is ignored and parts of words are masked, also in the alias. "da`1rn" stays
    // readable because the colour code splits it into two pieces, neither of which is a listed
    // word.
    writeCoded("Darned HECKLE da`1rn `UA|");
    conGotoXY(1, 2);
    // Removed in the middle of the run: the same word is then written unmasked, so the file has to
    // be looked at again for a later write.
    std::remove("BADWORDS.DAT");
    writeCoded("darn");
    halt(0);
  };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.screen.text(1, 25, 1), "****ed ****LE darn x****|");
  EXPECT_EQ(r.screen.text(1, 4, 2), "darn");
}

TEST(BadWords, NothingIsMaskedWithoutTheFile) {
  Scenario s;
  const ScenarioResult r = runCoded(s, [] {
    setBadWordFile("BADWORDS.DAT");
    writeCoded("darn heck");
  });
  EXPECT_EQ(r.screen.text(1, 9, 1), "darn heck");
}

}  // namespace
