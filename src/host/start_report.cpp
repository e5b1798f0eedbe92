#include "host/start_report.h"

#include <sys/stat.h>
#include <unistd.h>


#include "files/write_all.h"
#include "host/lines/caller_charset.h"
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

// UTF-8 text in the form; characters CP437 lacks are left out of CP437.
std::string shownInForm(const std::string& utf8, ReportForm form) {
  std::string out;
  CallerUtf8Decoder decoder;
  for (char c : utf8) {
    if (c == '\n' && form.crLf) out += '\r';
    if (!form.cp437) out += c;
    else if (const int b = decoder.feed(static_cast<uint8_t>(c)); b >= 0) out += static_cast<char>(b);
  }
  return out;
}

}  // namespace

bool stdioIsCallerLine(const HostOptions& options) {
  for (int port = 1; port <= 4; ++port)
    if (portLine(options, port).kind == LineChoice::Kind::Stdio) return true;
  return false;
}

// Standard input and output carry a caller when a port's line is stdio; an
// fd:N line carries one on N. A regular file (a log the sysop sends both
// streams to) carries no caller.
bool stderrIsCallerLine(const HostOptions& options) {
  if (isRegularFile(STDERR_FILENO)) return false;
  if (stdioIsCallerLine(options) &&
      (sameFile(STDERR_FILENO, STDIN_FILENO) || sameFile(STDERR_FILENO, STDOUT_FILENO)))
    return true;
  for (int port = 1; port <= 4; ++port) {
    const LineChoice line = portLine(options, port);
    if (line.kind == LineChoice::Kind::Fd && sameFile(STDERR_FILENO, line.fd)) return true;
  }
  return false;
}

// A file on standard error is the sysop's, as above.
ReportForm stderrForm(const HostOptions& options) {
  if (!stdioIsCallerLine(options) || isRegularFile(STDERR_FILENO)) return {};
  return {.cp437 = options.charset != CallerCharset::Utf8, .crLf = true};  // auto is CP437 on stdio
}

void hostReport(const HostOptions& options, const std::string& text) {
  if (stderrIsCallerLine(options)) return;
  const std::string shown = shownInForm(text, stderrForm(options));
  writeAll(STDERR_FILENO, shown.data(), shown.size());
}
