/*
 * Picks the descriptor that the door log writes to and reports a failure as text, leaving it to
 * the caller what happens next.
 */
#include "host/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dos/door_log.h"
#include "host/start_report.h"

std::string openLogFile(const HostOptions& options) {
  const std::string& name = options.logFile;
  if (name.empty()) return {};
  if (name == "-") {
    if (stderrIsCallerLine(options)) return "--log=-: standard error is the caller's line";
    doorLogUse(STDERR_FILENO);
    return {};
  }
  // O_NOCTTY keeps a terminal device named here from becoming the controlling terminal.
  const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return "--log=" + name + ": " + std::strerror(errno);
  doorLogUse(fd);
  return {};
}
