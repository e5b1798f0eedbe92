/*
 * Turns the host options into lines and hands them to the serial ports. For each port, portLine
 * picks the named choice or a default, makeLine builds the line, and serialPortConnect takes
 * ownership of it. The first failure ends the loop, so the ports before it stay connected.
 */
#include "host/port_lines.h"

#include <unistd.h>

#include "host/lines/line_kinds.h"
#include "host/pc/serial_ports.h"

namespace {

std::unique_ptr<Line> makeLine(const LineChoice& choice, const LineSettings& settings, std::string& error) {
  switch (choice.kind) {
    case LineChoice::Kind::Stdio: return makeStdioLine(settings);
    case LineChoice::Kind::Fd: return makeFdLine(choice.fd, settings, error);
    case LineChoice::Kind::Listen: return makeListenLine(choice.host, choice.port, settings, error);
    case LineChoice::Kind::Connect: return makeConnectLine(choice.host, choice.port, settings);
    case LineChoice::Kind::Device: return makeSerialDeviceLine(choice.path, settings);
    case LineChoice::Kind::Default: break;
  }
  // Reached only when the choice is still Default, for instance if parsing left it unset.
  error = "no line";
  return nullptr;
}

}  // namespace

LineChoice portLine(const HostOptions& options, int port) {
  if (options.com[port].kind != LineChoice::Kind::Default) return options.com[port];
  LineChoice choice;
  std::string unused;
  // Device names count from 0, so port 2 asks for /dev/ttyS1.
  parseLineChoice(isatty(STDIN_FILENO) ? "/dev/ttyS" + std::to_string(port - 1) : "stdio", choice, unused);
  return choice;
}

int firstNamedPort(const HostOptions& options) {
  for (int port = 1; port <= 4; ++port)
    if (options.com[port].kind != LineChoice::Kind::Default) return port;
  return 0;
}

std::string connectPortLines(const HostOptions& options) {
  for (int port = 1; port <= 4; ++port) {
    const LineChoice choice = portLine(options, port);
    std::string error;
    std::unique_ptr<Line> line = makeLine(choice, options.lineSettings(), error);
    // The message is built from the choice's text, so a failing default is reported like an option
    // the user typed.
    if (!line) return "--com" + std::to_string(port) + "=" + choice.text + ": " + error;
    line->label = choice.text;
    serialPortConnect(port, std::move(line));
  }
  return {};
}
