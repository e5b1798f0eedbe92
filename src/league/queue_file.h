#pragma once
// LEAGUE.QUE as parrotone-league send reads and rewrites it. The door
// appends "entry 0 DATE SCORE NAME" lines (game/league_queue.h); send gives
// the entries that no packet holds yet the sequence number of the packet
// that will (a batch), writes that packet, and then drops the batch and
// notes its number in the line "sent N". Each step is one replacement of
// the file, so that a send killed midway is finished by the next one.

#include <cstdint>
#include <string>
#include <vector>

#include "league/packet.h"

struct QueuedEntry {
  int64_t batch = 0;  // 0: in no packet yet
  LeagueEntry entry;
};

struct LeagueQueue {
  int64_t sent = 0;  // the sequence number of the last packet written
  std::vector<QueuedEntry> entries;
};

// Returns what is wrong (with the line's number), else empty.
std::string parseQueue(const std::string& text, LeagueQueue& queue);
std::string queueText(const LeagueQueue& queue);
