/*
 * Runs the command in-process on a C-style argument list, and strips only escape sequences ending
 * in m, leaving others for tests to find.
 */
#include "scoreboard/scores_fixtures.h"

#include <regex>

ScoresRun runScores(std::vector<std::string> args) {
  args.insert(args.begin(), "parrotone-scores");
  std::vector<char*> argv;
  // These pointers lead into args, which must not change from here on.
  for (std::string& arg : args) argv.push_back(arg.data());
  return runScoresCommand(static_cast<int>(argv.size()), argv.data());
}

std::string withoutColours(const std::string& text) { return std::regex_replace(text, std::regex("\x1B\\[[0-9;]*m"), ""); }
