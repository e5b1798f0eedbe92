#include "host/host_start.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "host/console/terminal.h"
#include "host/dos/process.h"
#include "host/dos/signals.h"
#include "host/options.h"
#include "host/port_lines.h"
#include "host/real_backend.h"
#include "host/start_report.h"

namespace {

// Standard input carries a caller when a COM port's line is stdio.
bool stdioIsLine() {
  for (int port = 1; port <= 4; ++port)
    if (portLine(hostOptions, port).kind == LineChoice::Kind::Stdio) return true;
  return false;
}

HostStart failed(int exitCode, const std::string& message) {
  return {HostStart::Outcome::Failed, exitCode, "parrotone: " + message + "\n"};
}

}  // namespace

HostStart hostStart(int argc, char** argv) {
  installRealBackend();
  const CommandLine line = parseHostOptions(argc, argv, hostOptions);
  if (line.outcome == CommandLine::Outcome::Help) return {HostStart::Outcome::Help, 0, hostUsage()};
  if (line.outcome == CommandLine::Outcome::Error)
    return failed(2, line.error + "\n(parrotone --help lists the host options)");
  std::vector<char*> doorArgs{argc > 0 ? argv[0] : const_cast<char*>("parrotone")};
  for (int i = line.firstArgument; i < argc; ++i) doorArgs.push_back(argv[i]);
  processSetArguments(static_cast<int>(doorArgs.size()), doorArgs.data());
  if (std::string error = connectPortLines(hostOptions); !error.empty()) return failed(2, error);
  if (std::string problem = terminalOpen(hostOptions.console, stdioIsLine() ? STDIN_FILENO : -1); !problem.empty())
    return failed(1, "--console=tty: " + problem);
  signalsInstall();
  return {};
}

int hostStartReport(const HostStart& start) {
  if (start.outcome == HostStart::Outcome::Help)
    std::fputs(start.message.c_str(), stdout);
  else
    hostReport(hostOptions, start.message);
  return start.exitCode;
}
