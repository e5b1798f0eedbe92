/*
 * Writes a run's log lines, each with time and process id, to a file opened for appending, or to
 * standard error until one is opened.
 */
#include "league/league_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/log_timestamp.h"
#include "files/write_all.h"

std::string openLeagueLog(const std::string& path, LeagueLog& log) {
  log.fd = 2;
  if (path.empty()) return {};
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return path + ": " + std::strerror(errno);
  log.fd = fd;
  return {};
}

void closeLeagueLog(LeagueLog& log) {
  // Standard error is not closed, and the reset makes a second call harmless.
  if (log.fd > 2) close(log.fd);
  log.fd = 2;
}

void logLeague(const LeagueLog& log, const std::string& text) {
  std::string line = logTimestamp() + " parrotone-league[" + std::to_string(getpid()) + "]: ";
  for (unsigned char c : text) line += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  line += "\n";
  writeAll(log.fd, line.data(), line.size());
}
