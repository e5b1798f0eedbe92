#pragma once
// parrotone-league send: the queued scores leave. A member writes them into
// signed packets for the hub and attaches them in the outbound; the hub
// merges its own callers' scores into its table and sends the table to the
// members.

#include <string>

#include "league/league_run.h"

// Returns what is wrong, else empty.
std::string sendQueuedScores(LeagueRun& run);
