#pragma once
// League packets, the files the mailer carries (docs/LEAGUE.md):
//   line 1  "parrotone-league 1": the format and its version
//   line 2  one JSON object: league, kind, from, bbs, sequence, entries
//   line 3  "signature " and the Ed25519 signature of lines 1 and 2 (with
//           their line ends), in hexadecimal
// A member's packet (kind "scores") carries its new scores to the hub; the
// hub's (kind "table") carries the merged table to every member.

#include <cstdint>
#include <string>
#include <vector>

#include "league/ftn_address.h"

constexpr size_t kMostPacketBytes = 256 * 1024;
constexpr size_t kMostPacketEntries = 256;
constexpr int64_t kMostSequence = int64_t{1} << 53;

struct LeagueEntry {
  std::string name;  // UTF-8 of the door's code page 437 name
  int score = 0;     // 1-32767
  std::string date;  // YYYY-MM-DD, the day the game ended
  std::string bbs;   // a table's entries: the caller's BBS
  FtnAddress address;
  bool operator==(const LeagueEntry&) const = default;
};

enum class PacketKind { Scores, Table };

struct Packet {
  std::string league;
  PacketKind kind = PacketKind::Scores;
  FtnAddress from;
  std::string bbs;
  int64_t sequence = 0;
  std::vector<LeagueEntry> entries;
};

// The packet's bytes, signed with the secret key. The same packet and key
// give the same bytes.
std::string packetBytes(const Packet& packet, const std::string& secretKeyHex);

// A packet's three lines, apart.
struct PacketParts {
  std::string signedPart;
  std::string body;
  std::string signature;
};
// Returns why bytes are not a league packet of this version, else empty.
std::string splitPacket(const std::string& bytes, PacketParts& parts);
// Reads only the sender from a body, for its key: empty when it has none.
std::string packetSender(const std::string& body);
// Reads and checks every field of a body. Returns what is wrong, else empty.
std::string readPacketBody(const std::string& body, Packet& packet);

// "parrotone-2-250-2-0-0000000005.lgp"
std::string packetFileName(const Packet& packet);
// True for the names packetFileName gives, in any letter case, also with
// a mailer's ".1" added to set a second file of that name apart.
bool looksLikePacketFile(const std::string& name);
