/*
 * Turns the command line into a running host, or into an outcome with a message and an exit code.
 * hostStart sets things up in stages and returns at the first failure, so later stages can rely on
 * earlier ones. hostStartReport then prints help to standard output, or reports a failure and logs
 * it. Lines that fail only at first use bypass that path and end the door through halt.
 */
#include "host/host_start.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "host/console/terminal.h"
#include "host/dos/door_log.h"
#include "host/dos/process.h"
#include "host/dos/signals.h"
#include "host/log_file.h"
#include "host/options.h"
#include "host/pc/serial_ports.h"
#include "host/pc/uart16550.h"
#include "host/port_lines.h"
#include "host/real_backend.h"
#include "host/start_report.h"

namespace {

HostStart failed(int exitCode, const std::string& message) {
  return {HostStart::Outcome::Failed, exitCode, "parrotone: " + message + "\n"};
}

int portOf(const Line& line) {
  // Compares addresses, so only the very object a port holds matches; 0 means no port from 1 to 4
  // holds it.
  for (int port = 1; port <= 4; ++port)
    if (serialPortLine(port) == &line) return port;
  return 0;
}

// A line that cannot be opened at the port's first use ends the door as a
// line option that cannot be set up does: the sysop sees why, exit code 2.
[[noreturn]] void endOnLineFailure(Line& line) {
  sysopError("\xFE ERROR: --com" + std::to_string(portOf(line)) + "=" + line.label + ": " + line.connectFailure());
  halt(2);
}

// The log's copy of a failure report: one line, without the program's name.
std::string loggedFailure(const std::string& message) {
  // The prefix that failed() adds is 11 characters long; "parrotone: bad\n(see help)\n" becomes
  // "bad (see help)".
  std::string text = message.substr(message.rfind("parrotone: ", 0) == 0 ? 11 : 0);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

}  // namespace

HostStart hostStart(int argc, char** argv) {
  installRealBackend();
  const CommandLine line = parseHostOptions(argc, argv, hostOptions);
  if (line.outcome == CommandLine::Outcome::Help) return {HostStart::Outcome::Help, 0, hostUsage()};
  // Shares the Help outcome, so hostStartReport prints it to standard output and logs nothing.
  if (line.outcome == CommandLine::Outcome::Version) return {HostStart::Outcome::Help, 0, hostVersion()};
  if (line.outcome == CommandLine::Outcome::Error)
    return failed(2, line.error + "\n(parrotone --help lists the host options)");
  // argc may be 0, hence the fixed name. With firstArgument 3 and argc 5 the door gets argv[0],
  // argv[3] and argv[4].
  std::vector<char*> doorArgs{argc > 0 ? argv[0] : const_cast<char*>("parrotone")};
  for (int i = line.firstArgument; i < argc; ++i) doorArgs.push_back(argv[i]);
  processSetArguments(static_cast<int>(doorArgs.size()), doorArgs.data());
  if (std::string error = openLogFile(hostOptions); !error.empty()) return failed(2, error);
  logStart(argc, argv);
  if (std::string error = connectPortLines(hostOptions); !error.empty()) return failed(2, error);
  if (std::string problem = terminalOpen(hostOptions.console, stdioIsCallerLine(hostOptions) ? STDIN_FILENO : -1); !problem.empty())
    return failed(1, "--console=tty: " + problem);
  sysopReportUse(stderrIsCallerLine(hostOptions) ? -1 : STDERR_FILENO, stderrForm(hostOptions));
  uartLineFailed = endOnLineFailure;
  signalsInstall();
  return {};
}

int hostStartReport(const HostStart& start) {
  if (start.outcome == HostStart::Outcome::Help) {
    std::fputs(start.message.c_str(), stdout);
    return start.exitCode;
  }
  hostReport(hostOptions, start.message);
  logHostFailure(loggedFailure(start.message));
  logEnd(start.exitCode, -1);
  return start.exitCode;
}
