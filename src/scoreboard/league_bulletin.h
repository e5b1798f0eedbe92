#pragma once
// The league's table (LEAGUE.DAT) as a bulletin, in the forms of the local
// table's: the best places, each with the caller's BBS.

#include <string>

#include "league/league_table.h"
#include "scoreboard/bulletin.h"

constexpr int kLeagueBulletinPlaces = 10;

std::string leagueBulletin(const LeagueTable& table, int places, BulletinFormat format);
