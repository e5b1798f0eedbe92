#include "host/start_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Whether two descriptors name the same file (or the same terminal).
bool sameFile(int a, int b) {
  struct stat sa, sb;
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Standard input and output carry a caller when a port's line is stdio
// (named, or the default while standard input is not a terminal); an fd:N
// line carries one on N.
bool carriesCaller(const HostOptions& options, int fd) {
  for (int port = 1; port <= 4; ++port) {
    const LineChoice& line = options.com[port];
    const bool stdio = line.kind == LineChoice::Kind::Stdio ||
                       (line.kind == LineChoice::Kind::Default && !isatty(STDIN_FILENO));
    if (stdio && (fd == STDIN_FILENO || fd == STDOUT_FILENO)) return true;
    if (line.kind == LineChoice::Kind::Fd && line.fd == fd) return true;
  }
  return false;
}

}  // namespace

bool stderrIsCallerLine(const HostOptions& options) {
  for (int fd = 0; fd < 1024; ++fd)
    if (carriesCaller(options, fd) && sameFile(STDERR_FILENO, fd)) return true;
  return false;
}

void hostReport(const HostOptions& options, const std::string& text) {
  if (!stderrIsCallerLine(options)) std::fputs(text.c_str(), stderr);
}
