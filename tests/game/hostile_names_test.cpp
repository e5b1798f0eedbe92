// Names from the drop file and SCORES.DAT that try to act. Only their colour
// codes do: on the status bar and the score table every other code shows as
// its characters, nothing clears, waits, beeps or shows another caller's
// data, and SCORES.DAT keeps the name exactly as it was recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "door/startup.h"
#include "game/game_fixtures.h"
#include "game/play.h"
#include "game/scores.h"
#include "support/dos_text.h"
#include "support/hostile_names.h"

namespace {

constexpr int kBarNameColumn = 2;
constexpr int kBarTimeColumn = 66;  // "Time On" covers the bar's row 1 from here
constexpr int kTableNameColumn = 26;
constexpr int kTableRow = 10;

std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// A remote caller with ANSI, named by the drop file, scores 5 and views the
// table; the screen is taken while the table waits for the caller's key.
ScenarioResult playUnder(const std::string& name) {
  Scenario s;
  s.args = {"door.cfg"};
  s.files["door.cfg"] = DoorConfig{.dropDir = "."}.text();
  s.files["DOOR.SYS"] = DoorSys{.comPort = "COM1:", .baudRate = "19200", .userName = name, .securityLevel = "10", .graphics = "GR"}.text();
  s.caller = {{20000, "\r"}};
  s.snapshotsAtMs = {15000};
  s.limitMs = 60000;
  s.entry = [] {
    doorInit();
    loadScores();
    score = 5;
    recordScore();
    showScores();
    scenarioReport("table ended");
  };
  return runScenario(s);
}

int attributeOf(int foreground, int background) { return background << 4 | foreground; }

TEST(HostileNames, OnlyColourCodesActOnTheStatusBarAndTheScoreTable) {
  for (const HostileName& c : hostileNames()) {
    SCOPED_TRACE(c.what);
    const ScenarioResult r = playUnder(c.name);
    ASSERT_EQ(r.snapshots.size(), 1u);
    const Screen& shot = r.snapshots[0];

    // The status bar shows the drop file's name as it stands, cut where
    // the bar's first row ends; the bar's other texts stay in place.
    const std::string bar = c.shown.substr(0, 80 - kBarNameColumn + 1);
    const int barEnd = kBarNameColumn + static_cast<int>(bar.size()) - 1;
    const int barChecked = std::min(barEnd, kBarTimeColumn - 1);
    EXPECT_EQ(shot.text(kBarNameColumn, barChecked, 24), bar.substr(0, barChecked - kBarNameColumn + 1));
    EXPECT_EQ(shot.attr(barChecked, 24),
              attributeOf(c.foreground >= 0 ? c.foreground : 0, c.background >= 0 ? c.background : 7));
    if (barEnd < 80) {
      EXPECT_EQ(shot.attr(barEnd + 1, 24), 0x70);
    } else {
      EXPECT_EQ(shot.ch(80, 24), bar.back());
    }
    EXPECT_EQ(shot.text(1, 19, 25), " Security Level: 10");
    EXPECT_EQ(shot.text(33, 47, 25), "[HOME] For Help");

    // The table shows the recorded (upper-cased) name cut to 25 characters
    // and filled up with blanks to 25, then the score, inside the frame that
    // no clear has wiped.
    const std::string name = upperAscii(c.shownIn25());
    const size_t fill = 25 - std::min<size_t>(c.name.size(), 25);
    const int tableEnd = kTableNameColumn + static_cast<int>(name.size()) - 1;
    EXPECT_EQ(shot.text(kTableNameColumn, tableEnd + static_cast<int>(fill) + 1, kTableRow),
              name + std::string(fill, ' ') + "5");
    EXPECT_EQ(shot.attr(tableEnd, kTableRow),
              attributeOf(c.foreground >= 0 ? c.foreground : 15, c.background >= 0 ? c.background : 0));
    EXPECT_EQ(shot.text(25, 32, 7), "USERNAME");
    EXPECT_EQ(shot.text(kTableNameColumn, kTableNameColumn + 25, kTableRow + 1), std::string(25, ' ') + "0");

    // Nothing else happened: no bell, no clear but the table's own three
    // (before it, in its banner, after it), no
    // cursor query, no field of the caller's, no wait but the table's.
    EXPECT_EQ(count(r.sentToCaller, "\x07"), 0u);
    EXPECT_EQ(count(r.sentToCaller, "\x1b[2J"), 3u);
    EXPECT_EQ(count(r.sentToCaller, "\x1b[6n"), 0u);
    EXPECT_FALSE(shot.contains("Springfield"));
    EXPECT_EQ(r.report, "table ended");
    EXPECT_FALSE(r.timedOut);

    const std::vector<ScoreLine> file = readScoreFile(r.readFile("SCORES.DAT"));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[0], (ScoreLine{5, upperAscii(c.name)}));
  }
}

}  // namespace
