// parrotone-scores: the high-score table as a bulletin, and its upkeep.
#include <cstdio>

#include "scoreboard/scores_command.h"

int main(int argc, char** argv) {
  const ScoresRun run = runScoresCommand(argc, argv);
  std::fwrite(run.out.data(), 1, run.out.size(), stdout);
  std::fputs(run.err.c_str(), stderr);
  return run.exitCode;
}
