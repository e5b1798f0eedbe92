// Problems found while the host starts (a bad option, a line that cannot be
// set up) go to standard error. A BBS that hands the caller over on standard
// input and output, or as an inherited descriptor, often gives the door the
// same socket as standard error; the report is then not written, so that
// the caller never sees it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host_internal.h"
#include "host/options.h"

namespace {

// The descriptors that carry a caller, as far as the options say so far:
// standard input and output when a port's line is stdio (named, or the
// default while standard input is not a terminal), and every fd:N.
bool carriesCaller(int fd) {
  for (int port = 1; port <= 4; ++port) {
    const std::string& line = hostOptions.com[port];
    const bool stdio = line == "stdio" || (line.empty() && !isatty(STDIN_FILENO));
    if (stdio && (fd == STDIN_FILENO || fd == STDOUT_FILENO)) return true;
    if (line.rfind("fd:", 0) == 0 && line.size() > 3 && line.size() <= 12 &&
        line.find_first_not_of("0123456789", 3) == std::string::npos && std::atoi(line.c_str() + 3) == fd)
      return true;
  }
  return false;
}

}  // namespace

bool sameFile(int a, int b) {
  struct stat sa, sb;
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool stderrIsCallerLine() {
  for (int fd = 0; fd < 1024; ++fd)
    if (carriesCaller(fd) && sameFile(STDERR_FILENO, fd)) return true;
  return false;
}

void hostReport(const std::string& text) {
  if (!stderrIsCallerLine()) std::fputs(text.c_str(), stderr);
}
