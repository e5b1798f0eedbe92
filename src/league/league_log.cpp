#include "league/league_log.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string isoTimeNow() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[40];
  const long offset = local.tm_gmtoff / 60;
  const long hours = (offset < 0 ? -offset : offset) / 60, minutes = (offset < 0 ? -offset : offset) % 60;
  const size_t n = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  std::snprintf(text + n, sizeof text - n, "%c%02ld:%02ld", offset < 0 ? '-' : '+', hours, minutes);
  return text;
}

}  // namespace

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
  std::string line = isoTimeNow() + " parrotone-league[" + std::to_string(getpid()) + "]: ";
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
