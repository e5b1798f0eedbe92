#pragma once
// parrotone-league [--dir=DIR] init|send|toss [OPTION...]

#include <string>

struct LeagueCommandRun {
  int exitCode = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// Runs the command on the league of DIR (the directory of SCORES.DAT; the
// current directory by default). Exit code 0 when done, 1 when it failed,
// 2 for a wrong command line.
LeagueCommandRun runLeagueCommand(int argc, char** argv);
