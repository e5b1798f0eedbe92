#pragma once
// parrotone-league toss: the league packets in the mailer's inbound are
// checked (size, format, sender's signature, league, kind, fields,
// sequence) and merged into LEAGUE.DAT, one at a time, each with the table
// written before the packet is removed. A packet merged already, arriving
// again, is removed; a bad one is moved to LEAGUE.BAD with a log line that
// says why. The hub then sends its changed table to every member; a member
// takes the hub's table as its own.

#include <string>

#include "league/league_run.h"

// Returns what is wrong, else empty.
std::string tossInbound(LeagueRun& run);
