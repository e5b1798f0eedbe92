// A recorded score joins the league queue only while the league file lies
// beside SCORES.DAT; a queue that cannot be written costs the league the
// score and never the game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/door_info.h"
#include "game/game_fixtures.h"
#include "game/play.h"
#include "game/scores.h"
#include "host/dos/door_log.h"

namespace {

// Runs one recorded score through the real path: the entry loads the table, sets the score and
// calls recordScore. The report comes last, so a test that finds "game went on" knows recordScore
// returned.
Scenario recordGame(int16_t newScore, const std::map<std::string, std::string>& files) {
  Scenario s;
  s.files = files;
  // The date is fixed because the queue line carries it, padded to two digits: 2026-03-07.
  s.year = 2026, s.month = 3, s.day = 7;
  s.entry = [newScore] {
    doorLogUse(open("door.log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    // Recording upper-cases only the ASCII letters: byte 94 and the colour code pass unchanged,
    // giving the bytes 4A 94 52 47 20 60 34 4F 57 4C.
    doorInfo.userName = "J\x94rg `4owl";
    loadScores();
    score = newScore;
    recordScore();
    scenarioReport("game went on");
  };
  return s;
}

// "J\x94RG `4OWL" in hexadecimal, as the queue keeps names.
const std::string kQueuedName = "4A9452472060344F574C";

}  // namespace

TEST(LeagueQueue, ScoresJoinTheQueueOnlyWhenTheLeagueIsSetUp) {
  // The lines already queued must survive byte for byte, with the new entry after them; it gets 0
  // even though the entry before it has 5.
  ScenarioResult joined = runScenario(recordGame(9, {{"LEAGUE.CFG", "league = x\n"},
                                                     {"LEAGUE.QUE", "sent 4\nentry 5 2026-03-06 2 41\n"}}));
  EXPECT_EQ(joined.readFile("LEAGUE.QUE"), "sent 4\nentry 5 2026-03-06 2 41\nentry 0 2026-03-07 9 " + kQueuedName + "\n");
  EXPECT_NE(joined.readFile("door.log").find("league: score 9 queued"), std::string::npos);
  EXPECT_TRUE(joined.fileExists("LEAGUE.LCK"));

  // The league file is found under a lower-case name too, and a missing queue is created with just
  // this entry.
  ScenarioResult nameInOtherCase = runScenario(recordGame(3, {{"league.cfg", "league = x\n"}}));
  EXPECT_EQ(nameInOtherCase.readFile("LEAGUE.QUE"), "entry 0 2026-03-07 3 " + kQueuedName + "\n");

  // Each case takes away one condition: 9 points without the league file, then the league file
  // with 0 points.
  for (const auto& [what, files, points] :
       {std::tuple{"no league file", std::map<std::string, std::string>{}, 9},
        std::tuple{"a score of 0", std::map<std::string, std::string>{{"LEAGUE.CFG", "league = x\n"}}, 0}}) {
    ScenarioResult r = runScenario(recordGame(static_cast<int16_t>(points), files));
    EXPECT_FALSE(r.fileExists("LEAGUE.QUE")) << what;
    EXPECT_EQ(r.report, "game went on") << what;
  }
}

TEST(LeagueQueue, AQueueThatCannotBeWrittenIsLoggedAndTheGameGoesOn) {
  // A directory where the queue should be: it cannot be replaced.
  ScenarioResult r = runScenario(recordGame(9, {{"LEAGUE.CFG", "league = x\n"}, {"LEAGUE.QUE/x", ""}}));
  EXPECT_EQ(r.report, "game went on");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.readFile("door.log").find("league: the score was not queued"), std::string::npos) << r.readFile("door.log");
  // The score table does not depend on the queue: the 9 still takes first place.
  EXPECT_EQ(readScoreFile(r.readFile("SCORES.DAT"))[0], (ScoreLine{9, "J\x94RG `4OWL"}));
}

TEST(LeagueQueue, TheQueueWriterRemovesTemporariesThatKilledRunsLeft) {
  // The child exits at once and is reaped, so its number belongs to no running process; unreaped,
  // it would still exist as a zombie.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string left = "LEAGUE.QUE." + std::to_string(dead) + ".tmp";
  const std::string others[] = {"LEAGUE.DAT.1.tmp",  // process 1 runs, and began before the file
                                "SCORES.DAT." + std::to_string(dead) + ".tmp"};  // not the league's
  ScenarioResult r = runScenario(recordGame(9, {{"LEAGUE.CFG", "league = x\n"}, {left, "entry 0 2026"},
                                                {others[0], "{"}, {others[1], ""}}));
  EXPECT_FALSE(r.fileExists(left));
  for (const std::string& other : others) EXPECT_TRUE(r.fileExists(other)) << other;
  EXPECT_NE(r.readFile("door.log").find(left + ", left by a run that did not finish: its writer, process " +
                                        std::to_string(dead) + ", is gone"),
            std::string::npos)
      << r.readFile("door.log");
  // The unfinished "entry 0 2026" of the removed temporary must not reach the queue.
  EXPECT_EQ(r.readFile("LEAGUE.QUE"), "entry 0 2026-03-07 9 " + kQueuedName + "\n");
}
