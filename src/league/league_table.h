#pragma once
// LEAGUE.DAT, the league's table as this BBS knows it (JSON, replaced whole
// under the league's lock file): the best entries of the whole league, and
// for each sender the last packet merged, by which a packet that arrives
// again is known and a packet that skips one is seen. On the hub it also
// counts the tables sent to the members.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "league/packet.h"

constexpr size_t kLeagueTablePlaces = 100;

struct MergedPacket {
  int64_t sequence = 0;
  std::string digest;
};

struct LeagueTable {
  std::string league;
  std::vector<LeagueEntry> entries;  // best first
  std::map<std::string, MergedPacket> merged;  // by the sender's address
  int64_t tablesSent = 0;     // the hub's: the sequence of its last table
  bool tableChanged = false;  // the hub's: changed since that table
};

// A missing file is an empty table. Returns what is wrong, else empty.
std::string readLeagueTable(const std::string& path, LeagueTable& table);
std::string writeLeagueTable(const std::string& path, const LeagueTable& table);

// Each entry enters below the entries with its score or a better one; the
// table keeps its best kLeagueTablePlaces.
void mergeEntries(LeagueTable& table, const std::vector<LeagueEntry>& entries);
