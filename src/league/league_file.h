#pragma once
// The league file LEAGUE.CFG beside SCORES.DAT: which league this BBS plays
// in, its place in the FTN network, where the mailer's outbound and inbound
// are, and the signing key. Lines are "key = value"; "#" starts a comment.
// docs/LEAGUE.md describes every key.

#include <cstdint>
#include <string>
#include <vector>

#include "files/left_temporaries.h"
#include "league/ftn_address.h"

// The league's files, beside SCORES.DAT in the league's directory.
constexpr const char* kLeagueFileName = "LEAGUE.CFG";
constexpr const char* kQueueFileName = "LEAGUE.QUE";
constexpr const char* kLockFileName = "LEAGUE.LCK";
constexpr const char* kTableFileName = "LEAGUE.DAT";
constexpr const char* kKeyFileName = "LEAGUE.KEY";
constexpr const char* kSpoolDirName = "LEAGUE.OUT";
constexpr const char* kBadDirName = "LEAGUE.BAD";

constexpr size_t kMostNameBytes = 80;  // a league's or a BBS's name

struct LeagueMember {
  FtnAddress address;
  std::string publicKey;
  std::string bbs;
};

enum class Flavour { Normal, Crash };

struct LeagueSettings {
  std::string dir;  // the league's directory, absolute
  std::string league;
  FtnAddress address;
  std::string bbs;
  FtnAddress hub;
  std::string hubKey;  // a member's: the hub's public key
  std::string outbound;
  int outboundZone = 0;  // the zone whose mail the outbound directory holds
  std::string inbound;
  Flavour flavour = Flavour::Normal;
  std::string secretKeyFile;
  std::string publicKey;
  std::string logFile;  // empty: standard error
  int64_t staleBusySeconds = kStaleFileSeconds;  // stale-bsy
  std::vector<LeagueMember> members;  // the hub's

  bool isHub() const { return address == hub; }
  std::string path(const char* name) const { return dir + "/" + name; }
  const LeagueMember* member(const FtnAddress& address) const;
};

// A name as a league or a BBS may have it: 1-80 bytes, no control
// characters.
bool fitName(const std::string& name);

// The directory as an absolute path, or empty when there is none.
std::string absoluteDirectory(const std::string& dir);

// Reads dir/LEAGUE.CFG. Returns what is wrong, else empty.
std::string readLeagueFile(const std::string& dir, LeagueSettings& settings);
// The settings as a league file, with a comment on each key.
std::string leagueFileText(const LeagueSettings& settings);
// The hub's line for a member: "member = ADDRESS KEY BBS".
std::string memberLine(const LeagueSettings& settings);

// This BBS's secret key, from its key file, which only its owner may read.
std::string loadSecretKey(const LeagueSettings& settings, std::string& secretKeyHex);
