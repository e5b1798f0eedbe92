#include "league/league_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dos/door_log.h"

std::string openLeagueLog(const std::string& path, LeagueLog& log) {
  log.fd = 2;
  if (path.empty()) return {};
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return path + ": " + std::strerror(errno);
  log.fd = fd;
  return {};
}

void closeLeagueLog(LeagueLog& log) {
  if (log.fd > 2) close(log.fd);
  log.fd = 2;
}

void logLeague(const LeagueLog& log, const std::string& text) {
  std::string line = logTimestamp() + " parrotone-league[" + std::to_string(getpid()) + "]: ";
  for (unsigned char c : text) line += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  line += "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(log.fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}
