#include "gamehost/host_log.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
int logFd = STDERR_FILENO;
}  // namespace

std::string openHostLog(const std::string& path) {
  if (path == "-") {
    logFd = STDERR_FILENO;
    return {};
  }
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return path + ": " + std::strerror(errno);
  logFd = fd;
  return {};
}

int hostLogDescriptor() { return logFd; }

std::string isoTimeNow() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[32], zone[8];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);  // +0200
  char text[96];
  std::snprintf(text, sizeof text, "%s.%03d%.3s:%.2s", stamp, static_cast<int>(now.tv_usec / 1000 % 1000), zone,
                zone + 3);
  return text;
}

void hostLog(const std::string& text) {
  const std::string line = isoTimeNow() + " parrotone-host[" + std::to_string(getpid()) + "]: " + text + "\n";
  size_t written = 0;
  while (written < line.size()) {
    ssize_t n = write(logFd, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<size_t>(n);
  }
}
