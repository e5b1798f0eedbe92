#pragma once
// parrotone-league's log: one line per packet written, merged or set aside,
// with an ISO 8601 local time, appended to the league file's log (several
// runs may share it) or written on standard error. Outside text in a line
// (names, a packet's bytes) shows its control characters as "?".

#include <string>

struct LeagueLog {
  int fd = 2;
};

// The log file, opened for appending; standard error when path is empty.
// Returns what is wrong, else empty.
std::string openLeagueLog(const std::string& path, LeagueLog& log);
void closeLeagueLog(LeagueLog& log);
void logLeague(const LeagueLog& log, const std::string& text);
