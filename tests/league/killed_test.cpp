// send and toss killed at each of their lasting steps in turn (a child
// process, SIGKILLed): the next run finishes the work, and in the end every
// BBS's table holds each score once, as after runs that were never killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/league_net.h"
#include "league/league_steps.h"
#include "support/temp_dir.h"

namespace {

int stepsLeft = 0;

void killAtStep(const char*) {
  if (--stepsLeft == 0) raise(SIGKILL);
}

// Runs the command in a child that is killed at its step'th lasting step.
// Returns true when it was killed, false when it ran to its end first.
bool runKilledAt(const LeagueNet& net, size_t bbs, const std::string& command, int step) {
  const pid_t child = fork();
  if (child == 0) {
    stepsLeft = step;
    setLeagueStepObserver(killAtStep);
    const LeagueCommandRun run = net.league(bbs, {command});
    _exit(run.exitCode == 0 ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " failed in the child";
  return false;
}

// One round of the league: both members and the hub send, the mailer
// carries, the hub tosses and its table comes back to the members. The run
// named by (killBbs, killCommand) is killed at step first and run again.
struct Kill {
  size_t bbs;
  std::string command;
  int step;
};

void playRound(const LeagueNet& net, const Kill& kill, bool& killed) {
  auto run = [&](size_t bbs, const std::string& command) {
    if (bbs == kill.bbs && command == kill.command) {
      killed = runKilledAt(net, bbs, command, kill.step);
      // A caller ends a game before the next run.
      if (killed && command == "send") net.queueScore(bbs, 2, "LATE LARRY");
    }
    const LeagueCommandRun again = net.league(bbs, {command});
    EXPECT_EQ(again.exitCode, 0) << again.err << net.log(bbs);
  };
  run(1, "send");
  run(0, "send");
  net.deliverFrom(1);
  run(0, "toss");
  net.deliverFrom(0);
  run(1, "toss");
}

class LeagueKilled : public TempDirTest {};

}  // namespace

TEST_F(LeagueKilled, NoScoreIsLostOrDoubledWhereverARunIsKilled) {
  for (const auto& [bbs, command] : std::vector<std::pair<size_t, std::string>>{
           {1, "send"}, {0, "send"}, {0, "toss"}, {1, "toss"}}) {
    bool killed = true;
    int step = 1;
    for (; killed; ++step) {
      SCOPED_TRACE(command + " on BBS " + std::to_string(bbs) + " killed at step " + std::to_string(step));
      const std::string root = dir_ + "/run";
      std::filesystem::remove_all(root);
      LeagueNet net(root, {"Parrot Hub", "Night Owl BBS"});
      net.queueScore(1, 9, "NIGHT OWL");
      net.queueScore(1, 4, "ALICE APPLE");
      net.queueScore(0, 7, "HUB HERO");
      playRound(net, {bbs, command, step}, killed);
      // A second round carries what a killed run left for the next one.
      bool neverKilled = false;
      playRound(net, {9, "", 0}, neverKilled);

      std::vector<std::string> league = {"NIGHT OWL 9 Night Owl BBS", "HUB HERO 7 Parrot Hub",
                                         "ALICE APPLE 4 Night Owl BBS"};
      if (killed && command == "send") league.push_back(bbs == 1 ? "LATE LARRY 2 Night Owl BBS" : "LATE LARRY 2 Parrot Hub");
      EXPECT_EQ(entriesOf(net.table(0)), league) << net.log(0);
      EXPECT_EQ(entriesOf(net.table(1)), league) << net.log(1);
      EXPECT_EQ(net.setAside(0), std::vector<std::string>{}) << net.log(0);
      EXPECT_EQ(net.setAside(1), std::vector<std::string>{}) << net.log(1);
      EXPECT_EQ(net.inbound(0), std::vector<std::string>{});
      EXPECT_EQ(net.inbound(1), std::vector<std::string>{});
    }
    EXPECT_GT(step, 3) << command << " on BBS " << bbs << " has lasting steps to be killed at";
  }
}
