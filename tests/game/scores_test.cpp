// SCORES.DAT and the high-score table: loading, insertion, write-back, the
// table screen, damaged files, failures and games ending on two nodes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/door_info.h"
#include "game/game_fixtures.h"
#include "game/play.h"
#include "game/scores.h"
#include "host/pc/console.h"

namespace {

// The table runs from high to low, with a tie at 9 and its last two positions empty, so one
// insertion pushes out nothing but an empty line. Tests that need a full table copy it and fill
// positions 8 and 9.
const std::vector<ScoreLine> kWorkedExample = {
    {12, "A"}, {9, "B"}, {9, "C"}, {7, "D"}, {5, "E"}, {4, "F"}, {3, "G"}, {2, "H"}, {0, ""}, {0, ""}};

// Records newScore for the player after loading the file, as a game does.
Scenario recordGame(const std::string& file, int16_t newScore, const std::string& player) {
  Scenario s;
  // An empty string leaves SCORES.DAT out of the scenario altogether, which is how a caller asks
  // for a first run without a file.
  if (!file.empty()) s.files["SCORES.DAT"] = file;
  // Captured by value, because the entry runs after this function has returned and its parameters
  // are gone.
  s.entry = [newScore, player] {
    doorInfo.userName = player;
    loadScores();
    score = newScore;
    recordScore();
    // Reports score as recordScore() left it, so a test can see both that the call returned and
    // that the score was reset.
    scenarioReport(std::to_string(score));
  };
  return s;
}

TEST(Scores, MissingFileIsCreatedWithOneZeroRecordAndEndsWithTenEmptyOnes) {
  Scenario created;
  created.entry = [] { loadScores(); };
  ScenarioResult first = runScenario(created);
  EXPECT_EQ(first.exitCode, 0);
  // A record is 258 bytes: two for the score, one for the name's length and 255 for the name. Ten
  // of them make the 2580 bytes expected after a recorded game.
  EXPECT_EQ(first.readFile("SCORES.DAT"), std::string(258, '\0'));

  ScenarioResult game = runScenario(recordGame("", 0, "night owl"));
  EXPECT_EQ(game.readFile("SCORES.DAT").size(), 2580u);
  for (const ScoreLine& line : readScoreFile(game.readFile("SCORES.DAT"))) EXPECT_EQ(line, (ScoreLine{0, ""}));
}

TEST(Scores, InsertionKeepsOrderAndPlacesTheNewEntryBelowEqualScores) {
  struct Case {
    const char* what;
    std::vector<ScoreLine> before;
    int16_t score;
    std::vector<ScoreLine> after;
  };
  std::vector<ScoreLine> fullToTwo = kWorkedExample;
  fullToTwo[8] = {2, "I"};
  fullToTwo[9] = {2, "J"};
  const std::vector<Case> cases = {
      {"worked example", kWorkedExample, 9,
       {{12, "A"}, {9, "B"}, {9, "C"}, {9, "NIGHT OWL"}, {7, "D"}, {5, "E"}, {4, "F"}, {3, "G"}, {2, "H"}, {0, ""}}},
      {"zero never enters", kWorkedExample, 0, kWorkedExample},
      {"equal to the tenth stays out", fullToTwo, 2, fullToTwo},
      {"above all goes first", kWorkedExample, 13,
       {{13, "NIGHT OWL"}, {12, "A"}, {9, "B"}, {9, "C"}, {7, "D"}, {5, "E"}, {4, "F"}, {3, "G"}, {2, "H"}, {0, ""}}},
      {"just above the tenth", fullToTwo, 3,
       {{12, "A"}, {9, "B"}, {9, "C"}, {7, "D"}, {5, "E"}, {4, "F"}, {3, "G"}, {3, "NIGHT OWL"}, {2, "H"}, {2, "I"}}},
  };
  for (const Case& c : cases) {
    // Each case gets its own run and its own file, so no table carries over from the case before.
    ScenarioResult r = runScenario(recordGame(scoreFile(c.before), c.score, "night owl"));
    EXPECT_EQ(readScoreFile(r.readFile("SCORES.DAT")), c.after) << c.what;
    EXPECT_EQ(r.report, "0") << c.what << ": the score goes back to 0";
  }
}

TEST(Scores, ShortFileGivesItsWholeRecordsAndIsWrittenBackWhole) {
  // Two whole records take 516 bytes. The 84 bytes after them are less than a third record and
  // must not show up as an entry.
  std::string file = scoreFile({{7, "FIRST"}, {3, "SECOND"}}) + std::string(84, 'x');
  Scenario s = recordGame(file, 5, "third");
  // The initialiser copies the old entry before the assignment replaces it, so inner() is still
  // recordGame's own sequence.
  s.entry = [inner = s.entry] {
    // Set before loadScores() runs. The file has no record for position 5, so this value survives
    // only if loading leaves such positions alone.
    scoreTable[5] = {1, "KEPT FROM BEFORE"};
    inner();
  };
  ScenarioResult r = runScenario(s);
  std::string after = r.readFile("SCORES.DAT");
  EXPECT_EQ(after.size(), 2580u);
  std::vector<ScoreLine> lines = readScoreFile(after);
  EXPECT_EQ(lines[0], (ScoreLine{7, "FIRST"}));
  EXPECT_EQ(lines[1], (ScoreLine{5, "THIRD"}));
  EXPECT_EQ(lines[2], (ScoreLine{3, "SECOND"}));
  EXPECT_EQ(lines[5], (ScoreLine{1, "KEPT FROM BEFORE"})) << "a position beyond the file keeps its value";
}

TEST(Scores, RecordsBeyondTheTenthAreNeitherReadNorTouched) {
  std::vector<ScoreLine> twelve;
  // Scores run from 50 for P0 down to 39 for P11.
  for (int i = 0; i < 12; ++i) twelve.push_back({static_cast<int16_t>(50 - i), "P" + std::to_string(i)});
  // A 99 would lead the table if the eleventh record were read, so P0 staying first shows that it
  // was not.
  twelve[10] = {99, "ELEVENTH"};
  std::string file = scoreFile(twelve, '\x5A');
  ScenarioResult r = runScenario(recordGame(file, 45, "new"));
  std::string after = r.readFile("SCORES.DAT");
  ASSERT_EQ(after.size(), file.size());
  // The last two records, 516 bytes, must come back byte for byte, which rules out both cutting
  // the file short and rewriting its tail.
  EXPECT_EQ(after.substr(2580), file.substr(2580));
  std::vector<ScoreLine> lines = readScoreFile(after);
  EXPECT_EQ(lines[0], (ScoreLine{50, "P0"}));
  // P5 has 50 - 5 = 45, equal to the new score, so the new entry goes to position 6. P6, P7 and P8
  // each move down one, and P9 with 41 drops out.
  EXPECT_EQ(lines[5], (ScoreLine{45, "P5"}));
  EXPECT_EQ(lines[6], (ScoreLine{45, "NEW"}));
  EXPECT_EQ(lines[9], (ScoreLine{42, "P8"}));
}

TEST(Scores, NamesAreUpperCasedAsciiOnlyStoredWholeAndShownCutToTwentyFive) {
  const std::string name = "Sir \x82mile de la Tr\x82moille-Something";  // CP437 e-acute stays
  Scenario s;
  s.keys.push_back({1000, "\r"});
  // The picture is due at 500 and the Enter key at 1000, so the table is captured while it is
  // still on the screen.
  s.snapshotsAtMs = {500};
  s.entry = [name] {
    startLocalCall(name);
    loadScores();
    score = 12;
    recordScore();
    showScores();
  };
  ScenarioResult r = runScenario(s);
  // The byte 0x82 stays as it is while the ASCII letters around it change, so the expected name is
  // not what a CP437-aware upper-casing would give.
  const std::string upper = "SIR \x82MILE DE LA TR\x82MOILLE-SOMETHING";
  EXPECT_EQ(readScoreFile(r.readFile("SCORES.DAT"))[0], (ScoreLine{12, upper}));
  ASSERT_EQ(r.snapshots.size(), 1u);
  const Screen& shot = r.snapshots[0];
  // Columns 26 to 50 hold the name and the score starts at column 51. The first 25 characters end
  // just before the hyphen, though the file keeps the whole name.
  EXPECT_EQ(shot.text(26, 52, 10), upper.substr(0, 25) + "12") << screenText(shot);
  EXPECT_EQ(shot.attr(26, 10), 0x0F);
  // An empty position still shows its score, a 0 in column 51 after 25 blanks.
  EXPECT_EQ(shot.text(26, 51, 11), std::string(25, ' ') + "0");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Scores, DamagedFileIsShownAndWrittenBackWellFormed) {
  // A negative score, a length byte of 255 over junk, and a torn record.
  std::string file = scoreFile({{-5, "MINUS"}});
  std::string junk(258, '\xEE');
  // The score is stored low byte first, so 0x10 0x00 reads as 16. The length byte of 255 then
  // claims all the remaining bytes of the record.
  junk[0] = '\x10';
  junk[1] = '\x00';
  junk[2] = '\xFF';
  file += junk + std::string(100, '\x01');
  Scenario s;
  s.files["SCORES.DAT"] = file;
  s.keys.push_back({1000, "\r"});
  s.snapshotsAtMs = {500};
  s.entry = [] {
    startLocalCall("Player");
    loadScores();
    score = 3;
    recordScore();
    showScores();
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(r.crashed);
  std::vector<ScoreLine> lines = readScoreFile(r.readFile("SCORES.DAT"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], (ScoreLine{-5, "MINUS"}));
  EXPECT_EQ(lines[1], (ScoreLine{16, std::string(255, '\xEE')})) << "an entry out of order is not lost";
  // The new 3 goes below the 16, although the -5 at the top is smaller. Neither damaged entry is
  // moved or dropped.
  EXPECT_EQ(lines[2], (ScoreLine{3, "PLAYER"}));
  for (int i = 3; i < 10; ++i) EXPECT_EQ(lines[i], (ScoreLine{0, ""}));
  ASSERT_EQ(r.snapshots.size(), 1u);
  const Screen& shot = r.snapshots[0];
  EXPECT_EQ(shot.text(26, 52, 10), "MINUS" + std::string(20, ' ') + "-5") << screenText(shot);
  // Even a name of 255 bytes is cut at 25 on the screen, so it cannot run into the score column.
  EXPECT_EQ(shot.text(26, 52, 11), std::string(25, '\xEE') + "16");
}

TEST(Scores, FileThatCannotBeOpenedEndsWithTheRuntimeError) {
  struct Case {
    const char* what;
    bool withFile;
    std::function<void()> prepare;
    bool beforeLoad;
    int code;
  };
  // Where access is refused the program ends with code 5, and where the file has vanished with
  // code 2. The first two cases fail in or after loading, the third after a load that succeeded.
  const std::vector<Case> cases = {
      {"read-only at the start", true, [] { chmod("SCORES.DAT", 0444); }, true, 5},
      {"a directory of that name", false, [] { mkdir("SCORES.DAT", 0755); }, true, 5},
      {"removed during the game", true, [] { unlink("SCORES.DAT"); }, false, 2},
  };
  for (const Case& c : cases) {
    Scenario s;
    if (c.withFile) s.files["SCORES.DAT"] = scoreFile(kWorkedExample);
    // Holding c by reference works because runScenario() is called while this turn of the loop is
    // still going on.
    s.entry = [&c] {
      doorInfo.userName = "night owl";
      if (c.beforeLoad) c.prepare();
      loadScores();
      score = 4;
      if (!c.beforeLoad) c.prepare();
      recordScore();
      scenarioReport("recorded");
    };
    ScenarioResult r = runScenario(s);
    EXPECT_EQ(r.exitCode, c.code) << c.what;
    // The report is sent after recordScore(), so an empty one shows that the program ended before
    // getting that far.
    EXPECT_EQ(r.report, "") << c.what;
    EXPECT_TRUE(r.screen.contains("Runtime error " + std::to_string(c.code) + " at ")) << c.what << "\n"
                                                                                      << screenText(r.screen);
  }
}

// Two nodes end their games together: each loaded the table before either
// recorded, and both entries must survive.
TEST(Scores, GamesEndingTogetherOnTwoNodesKeepBothEntries) {
  std::string dir = std::filesystem::temp_directory_path() / "parrotone-scores-XXXXXX";
  // mkdtemp() replaces the X's inside dir itself, so every later use of dir names the directory
  // really created.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // any child starts.
  std::ofstream(dir + "/SCORES.DAT", std::ios::binary) << scoreFile(kWorkedExample);

  // Two pipes make the games overlap: on loaded each child says that it has read the table, and on
  // go it waits for leave to record.
  int loaded[2];
  int go[2];
  ASSERT_EQ(pipe(loaded), 0);
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> nodes;
  for (auto [player, points] : {std::pair{"first node", 8}, std::pair{"second node", 6}}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(90);
      doorInfo.userName = player;
      loadScores();
      char byte = 'L';
      // The read blocks until the parent has heard from both children. Without it the first game
      // could finish before the second loaded, and the test would not exercise the overlap.
      if (write(loaded[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(91);
      score = static_cast<int16_t>(points);
      recordScore();
      // _exit() leaves at once, so the child does not go on into the rest of the test run or flush
      // output buffers copied from the parent.
      _exit(0);
    }
    nodes.push_back(pid);
  }
  char byte;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(read(loaded[0], &byte, 1), 1);
  // One byte for each child, as each reads exactly one.
  ASSERT_EQ(write(go[1], "GG", 2), 2);
  for (pid_t pid : nodes) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ifstream in(dir + "/SCORES.DAT", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::vector<ScoreLine> lines = readScoreFile(bytes.str());
  std::filesystem::remove_all(dir);
  // The two entries use up both empty positions, 8 below the tied 9s and 6 between 7 and 5. The
  // result is the same whichever node records first.
  const std::vector<ScoreLine> expected = {{12, "A"}, {9, "B"}, {9, "C"}, {8, "FIRST NODE"}, {7, "D"},
                                           {6, "SECOND NODE"}, {5, "E"}, {4, "F"}, {3, "G"}, {2, "H"}};
  EXPECT_EQ(lines, expected);
}

}  // namespace
