// parrotone-league: the InterBBS league's set-up, its packets out and in.
#include <cstdio>

#include "league/league_command.h"

int main(int argc, char** argv) {
  const LeagueCommandRun run = runLeagueCommand(argc, argv);
  std::fwrite(run.out.data(), 1, run.out.size(), stdout);
  std::fputs(run.err.c_str(), stderr);
  return run.exitCode;
}
