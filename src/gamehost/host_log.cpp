#include "gamehost/host_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dos/door_log.h"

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

void hostLog(const std::string& text) {
  const std::string line = logTimestamp(true) + " parrotone-host[" + std::to_string(getpid()) + "]: " + text + "\n";
  size_t written = 0;
  while (written < line.size()) {
    ssize_t n = write(logFd, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<size_t>(n);
  }
}
