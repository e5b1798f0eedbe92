#pragma once
// Shared pieces for the tests of parrotone-scores: the command run in this
// process as a shell would run it, and its output without colours.

#include <string>
#include <vector>

#include "scoreboard/scores_command.h"

// What parrotone-scores does with these arguments (its own name goes first).
ScoresRun runScores(std::vector<std::string> args);

// Text with its ANSI colour codes taken out.
std::string withoutColours(const std::string& text);
