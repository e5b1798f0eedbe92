#pragma once
// parrotone-scores [--format=ansi|text|json] [--reset | --remove=N] [FILE]
// parrotone-scores --league [--top=N] [--format=ansi|text|json] [FILE]

#include <string>

struct ScoresRun {
  int exitCode = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// Runs the command: prints the table of FILE (SCORES.DAT in the current
// directory by default) or changes it. Exit code 0 when done, 1 when the
// file cannot be read or changed, 2 for a wrong command line.
ScoresRun runScoresCommand(int argc, char** argv);
