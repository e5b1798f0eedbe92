#include "host/start_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "host/port_lines.h"

namespace {

// Whether two descriptors name the same file (or the same terminal).
bool sameFile(int a, int b) {
  struct stat sa, sb;
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Standard input and output carry a caller when a port's line is stdio; an
// fd:N line carries one on N. A regular file (a log the sysop sends both
// streams to) carries no caller.
bool stderrIsCallerLine(const HostOptions& options) {
  if (isRegularFile(STDERR_FILENO)) return false;
  for (int port = 1; port <= 4; ++port) {
    const LineChoice line = portLine(options, port);
    if (line.kind == LineChoice::Kind::Stdio &&
        (sameFile(STDERR_FILENO, STDIN_FILENO) || sameFile(STDERR_FILENO, STDOUT_FILENO)))
      return true;
    if (line.kind == LineChoice::Kind::Fd && sameFile(STDERR_FILENO, line.fd)) return true;
  }
  return false;
}

void hostReport(const HostOptions& options, const std::string& text) {
  if (!stderrIsCallerLine(options)) std::fputs(text.c_str(), stderr);
}
