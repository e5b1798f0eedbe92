#pragma once
// A small FTN network of BBS directories in a temporary directory: a hub
// and members, each with its league file, key, outbound and inbound, set
// up with parrotone-league init. A "mailer" carries the files that an
// outbound's reference files list into the inbound of the node they are
// for, deleting those marked "^", as binkd does in a session.

#include <string>
#include <vector>

#include "league/league_command.h"
#include "league/league_table.h"

struct TestBbs {
  std::string dir;
  std::string address;
  std::string name;
};

class LeagueNet {
 public:
  // The hub is bbs(0); each address is 2:250/N.
  LeagueNet(const std::string& root, const std::vector<std::string>& names, const std::string& league = "Parrot League");

  const TestBbs& bbs(size_t i) const { return bbses_[i]; }
  size_t size() const { return bbses_.size(); }

  // parrotone-league --dir=DIR ARGS... for the BBS.
  LeagueCommandRun league(size_t i, std::vector<std::string> args) const;
  LeagueCommandRun send(size_t i) const { return league(i, {"send"}); }
  LeagueCommandRun toss(size_t i) const { return league(i, {"toss"}); }
  // What the door appends for a score.
  void queueScore(size_t i, int score, const std::string& cp437Name, const std::string& date = "2026-12-21") const;
  // One mailer session of the BBS: what its outbound lists leaves for the
  // inbounds. Returns the names of the files carried.
  std::vector<std::string> deliverFrom(size_t i) const;

  std::string log(size_t i) const;
  LeagueTable table(size_t i) const;
  std::string tableBytes(size_t i) const;
  std::vector<std::string> inbound(size_t i) const;
  std::vector<std::string> setAside(size_t i) const;

 private:
  std::vector<TestBbs> bbses_;
};

// Names and scores of a table's entries, as "NAME score BBS".
std::vector<std::string> entriesOf(const LeagueTable& table);
std::string fileText(const std::string& path);
