/*
 * Keeps one process-wide descriptor that starts as standard error, so lines can be logged before a
 * log file is opened.
 */
#include "gamehost/host_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/log_timestamp.h"
#include "files/write_all.h"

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
  // Replaced only once the open has succeeded, so a failed call leaves logging where it was.
  logFd = fd;
  return {};
}

int hostLogDescriptor() { return logFd; }

void hostLog(const std::string& text) {
  const std::string line = logTimestamp(true) + " parrotone-host[" + std::to_string(getpid()) + "]: " + text + "\n";
  writeAll(logFd, line.data(), line.size());
}
