// Game play on the virtual PC: the computer's sequence, the caller's
// answers, the missed screen, the score and a game to the last level.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixtures.h"
#include "game/play.h"
#include "host/dos/door_log.h"

namespace {

// Key faces by digit.
struct Face {
  int column, row;
};
constexpr Face kFaces[10] = {{0, 0},   {26, 18}, {40, 18}, {54, 18}, {26, 14},
                             {40, 14}, {54, 14}, {26, 10}, {40, 10}, {54, 10}};

// The digits lit on a screen, as white on red faces.
std::string litDigits(const Screen& s) {
  std::string lit;
  for (int d = 1; d <= 9; ++d)
    if (s.attr(kFaces[d].column, kFaces[d].row) == 0x4F) lit += s.ch(kFaces[d].column, kFaces[d].row);
  return lit;
}

char wrongFor(int digit) { return static_cast<char>('1' + digit % 9); }

// The scenario's game with the door log in door.log.
Scenario withLog(Scenario s) {
  s.entry = [game = s.entry] {
    doorLogUse(open("door.log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    game();
  };
  return s;
}

TEST(Play, LosingAtLevelThreeRecordsTwoUnderTheUpperCasedName) {
  Scenario s = withLog(gameOnly("night owl"));
  std::vector<int> digits = digitsOfGame("night owl", 3);
  ASSERT_EQ(digits.size(), 3u);
  // All answers are typed at once, long before the caller's turn: they stay
  // queued and are taken in order.
  std::string keys = answersThrough(digits, 2) + wrongFor(digits[0]);
  s.keys.push_back({0, keys});
  s.keys.push_back({100000, "\r"});
  s.keys.push_back({120000, "\r"});
  s.snapshotsAtMs = {99000, 119000};
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.snapshots.size(), 2u) << r.endMs << "\n" << screenText(r.screen);
  EXPECT_TRUE(r.snapshots[0].contains("(PRESS ENTER)")) << screenText(r.snapshots[0]);
  EXPECT_EQ(r.snapshots[0].text(1, 80, 7), std::string(80, ' ')) << "the missed screen, not the score frame";
  const Screen& table = r.snapshots[1];
  EXPECT_EQ(table.text(25, 32, 7), "USERNAME") << screenText(table);
  EXPECT_EQ(table.text(26, 51, 10), "NIGHT OWL" + std::string(16, ' ') + "2");
  std::vector<ScoreLine> file = readScoreFile(r.readFile("SCORES.DAT"));
  ASSERT_EQ(file.size(), 10u);
  EXPECT_EQ(file[0], (ScoreLine{2, "NIGHT OWL"}));
  EXPECT_EQ(r.screen.text(1, 80, 10), std::string(80, ' ')) << "the table is cleared after its key";
  EXPECT_NE(r.readFile("door.log").find("score saved: 2, place 1\n"), std::string::npos) << r.readFile("door.log");
}

TEST(Play, LosingAtLevelOneScoresZero) {
  Scenario s = withLog(gameOnly("night owl"));
  std::vector<int> digits = digitsOfGame("night owl", 1);
  ASSERT_EQ(digits.size(), 1u);
  s.keys.push_back({0, std::string(1, wrongFor(digits[0])) + "\r\r"});
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 0);
  for (const ScoreLine& line : readScoreFile(r.readFile("SCORES.DAT"))) EXPECT_EQ(line, (ScoreLine{0, ""}));
  EXPECT_EQ(r.readFile("door.log").find("score saved"), std::string::npos) << "nothing was saved";
}

TEST(Play, ComputerLightsTheSequenceAndTheCallerSeesEachAnswerLit) {
  Scenario s = gameOnly("night owl");
  std::vector<int> digits = digitsOfGame("night owl", 2);
  ASSERT_EQ(digits.size(), 2u);
  // Level 1: one cell lights in the first two seconds; the answer at 5 s
  // lights its own cell.
  s.keys.push_back({5000, std::string(1, static_cast<char>('0' + digits[0]))});
  s.keys.push_back({60000, std::string(1, wrongFor(digits[0])) + "\r\r"});
  s.snapshotsAtMs = {100, 4000, 5100, 8000};
  ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 4u);
  EXPECT_EQ(litDigits(r.snapshots[0]), std::to_string(digits[0])) << screenText(r.snapshots[0]);
  EXPECT_EQ(r.snapshots[1].text(32, 48, 22), "   (Your Turn)   ");
  EXPECT_EQ(litDigits(r.snapshots[1]), "");
  EXPECT_EQ(litDigits(r.snapshots[2]), std::to_string(digits[0]));
  EXPECT_EQ(r.snapshots[3].text(32, 48, 22), "(Computer's Turn)") << screenText(r.snapshots[3]);
}

TEST(Play, KeysOtherThanOneToNineChangeNothingAndDoNotCount) {
  Scenario s = gameOnly("night owl");
  std::vector<int> digits = digitsOfGame("night owl", 2);
  ASSERT_EQ(digits.size(), 2u);
  s.keys.push_back({6000, "a0\r-. "});
  s.keys.push_back({9000, std::string(1, static_cast<char>('0' + digits[0]))});
  s.keys.push_back({60000, answersThrough(digits, 2).substr(1) + wrongFor(digits[0]) + "\r\r"});
  s.snapshotsAtMs = {5000, 8000};
  ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.snapshots[0].cells), 4000),
            std::string(reinterpret_cast<const char*>(r.snapshots[1].cells), 4000));
  EXPECT_EQ(readScoreFile(r.readFile("SCORES.DAT"))[0], (ScoreLine{2, "NIGHT OWL"}));
}

// Every level up to the last can be played: the sequence holds a digit for
// each. The keys are typed late enough that the game always waits for them.
TEST(Play, GameToTheLastLevelScoresItAndShowsNoMissedScreen) {
  Scenario s = gameOnly("marathon", 600);
  std::vector<int> digits = digitsOfGame("marathon", kMaxLevel);
  ASSERT_EQ(digits.size(), static_cast<size_t>(kMaxLevel));
  int64_t at = 0;
  for (int level = 1; level <= kMaxLevel; ++level) {
    at += 2000 + 2000LL * level + 500;  // the last answer's light, then the computer's turn
    for (int step = 0; step < level; ++step) {
      s.keys.push_back({at, std::string(1, static_cast<char>('0' + digits[step]))});
      if (step + 1 < level) at += 2500;
    }
  }
  s.keys.push_back({at + 10000, "\r"});
  s.limitMs = at + 60000;
  ScenarioResult r = runScenario(s);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(r.screen.contains("expired")) << screenText(r.screen);
  EXPECT_EQ(readScoreFile(r.readFile("SCORES.DAT"))[0], (ScoreLine{kMaxLevel, "MARATHON"}));
}

// A start second whose game draws its first two digits equal (or not).
int startWithFirstTwo(bool equal) {
  for (int second = 0; second < 60; ++second) {
    const std::vector<int> d = digitsOfGame("night owl", 2, second);
    if (d.size() == 2 && (d[0] == d[1]) == equal) return second;
  }
  return -1;
}

// What the board shows, snapshot by snapshot: runs of one lit digit or of
// none ('-'), with their lengths in snapshots.
struct LitRun {
  char lit;
  int length;
};
std::vector<LitRun> boardRuns(const std::vector<Screen>& shots) {
  std::vector<LitRun> runs;
  for (const Screen& shot : shots) {
    const std::string lit = litDigits(shot);
    const char now = lit.empty() ? '-' : lit[0];
    if (runs.empty() || runs.back().lit != now)
      runs.push_back({now, 1});
    else
      ++runs.back().length;
  }
  return runs;
}

// Level 2 lights the first two digits. Two equal ones are parted by a dark
// fifth of a second, taken from the second lighting, so the turn ends when
// it always does; different ones follow each other at once, and so do two
// equal answers of the caller.
TEST(Play, TwoLightingsOfTheSameCellArePartedByAShortDarkGap) {
  constexpr int64_t kStepMs = 20;
  // From within the first lighting of level 2 (from 5 s to 7 s, after the
  // level-1 answer at 3 s) to before level 3 (at 13 s).
  constexpr int64_t kFromMs = 5100, kToMs = 12900;
  constexpr int64_t kAnswersMs = 9500;  // both level-2 answers, typed at once
  for (bool equal : {true, false}) {
    SCOPED_TRACE(equal ? "equal digits" : "different digits");
    const int start = startWithFirstTwo(equal);
    ASSERT_GE(start, 0);
    const std::vector<int> digits = digitsOfGame("night owl", 2, start);
    Scenario s = gameOnly("night owl");
    s.second = start;
    s.keys.push_back({3000, answersThrough(digits, 1)});
    s.keys.push_back({kAnswersMs, answersThrough(digits, 2).substr(1)});
    s.limitMs = kToMs + 100;
    for (int64_t t = kFromMs; t <= kToMs; t += kStepMs) s.snapshotsAtMs.push_back(t);
    const std::vector<LitRun> runs = boardRuns(runScenario(s).snapshots);

    std::string shown;
    for (const LitRun& run : runs) shown += run.lit;
    const std::string a(1, static_cast<char>('0' + digits[0])), b(1, static_cast<char>('0' + digits[1]));
    // The computer's two lightings, dark, the caller's two.
    ASSERT_EQ(shown, equal ? a + "-" + a + "-" + a : a + b + "-" + a + b);

    int64_t computerEnds = kFromMs;
    for (int i = 0; i < (equal ? 3 : 2); ++i) computerEnds += kStepMs * runs[i].length;
    EXPECT_NEAR(computerEnds, 9000, kStepMs) << "the turn ends at the fourth change of the second";
    if (equal) {
      EXPECT_NEAR(runs[1].length * kStepMs, 200, kStepMs);
      EXPECT_NEAR(runs[2].length * kStepMs, 1800, kStepMs);
      EXPECT_NEAR(runs[4].length * kStepMs, kToMs - kAnswersMs, kStepMs) << "the caller's two lightings as one";
    } else {
      EXPECT_NEAR(runs[1].length * kStepMs, 2000, kStepMs);
    }
  }
}

}  // namespace
