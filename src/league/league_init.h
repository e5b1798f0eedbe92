#pragma once
// parrotone-league init: a new league file and key pair for this BBS.

#include <string>

#include "league/league_file.h"

// Writes dir/LEAGUE.KEY (the secret key, mode 0600) and dir/LEAGUE.CFG from
// the settings given, replacing neither. On success, what the sysop passes
// on goes into note. Returns what is wrong, else empty.
std::string initLeague(LeagueSettings settings, std::string& note);
