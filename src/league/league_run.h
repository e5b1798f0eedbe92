#pragma once
// What send and toss work with: the settings, the signing key, the log, and
// the league's lock file, held for the whole run.

#include <string>

#include "files/durable_file.h"
#include "league/league_file.h"
#include "league/league_log.h"
#include "league/league_table.h"
#include "league/packet.h"

struct LeagueRun {
  LeagueSettings settings;
  std::string secretKey;
  LeagueLog log;
  LockFileHold lock;
};

// Reads the league file and the key, opens the log and takes the lock.
// Returns what is wrong, else empty.
std::string startLeagueRun(const std::string& dir, LeagueRun& run);
void endLeagueRun(LeagueRun& run);

// Writes the packet, signed, into LEAGUE.OUT/ADDRESS/ for the node to.
std::string spoolPacket(const LeagueRun& run, const FtnAddress& to, const Packet& packet);
// Attaches every packet in LEAGUE.OUT that its node's reference file does
// not list yet; a node whose busy flag is up gets its packets next time.
std::string attachSpooledPackets(const LeagueRun& run);

// The hub's: when its table changed since the last table sent, a table
// packet with the next sequence number is written for every member (and
// attached by attachSpooledPackets).
std::string sendTableIfChanged(LeagueRun& run, LeagueTable& table);

// The table as the run sees it, its league named.
std::string readRunTable(const LeagueRun& run, LeagueTable& table);
