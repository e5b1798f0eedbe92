#include "host/port_lines.h"

#include <unistd.h>

#include "host/lines/line_kinds.h"
#include "host/pc/serial_ports.h"

namespace {

bool usesStdio[5];

LineSpec defaultLine(int port) {
  LineSpec spec;
  std::string unused;
  parseLineSpec(isatty(STDIN_FILENO) ? "/dev/ttyS" + std::to_string(port - 1) : "stdio", spec, unused);
  return spec;
}

std::unique_ptr<Line> makeLine(const LineSpec& spec, const LineSettings& settings, std::string& error) {
  switch (spec.kind) {
    case LineSpec::Kind::Stdio: return makeStdioLine(settings);
    case LineSpec::Kind::Fd: return makeFdLine(spec.fd, settings, error);
    case LineSpec::Kind::Listen: return makeListenLine(spec.host, spec.port, settings, error);
    case LineSpec::Kind::Connect: return makeConnectLine(spec.host, spec.port, settings);
    case LineSpec::Kind::Device: return makeSerialDeviceLine(spec.path, settings);
    case LineSpec::Kind::Default: break;
  }
  error = "no line";
  return nullptr;
}

}  // namespace

std::string connectPortLines(const HostOptions& options) {
  for (int port = 1; port <= 4; ++port) {
    const LineSpec spec = options.com[port].kind == LineSpec::Kind::Default ? defaultLine(port) : options.com[port];
    std::string error;
    std::unique_ptr<Line> line = makeLine(spec, options.lineSettings(), error);
    if (!line) return "--com" + std::to_string(port) + "=" + spec.text + ": " + error;
    serialPortConnect(port, std::move(line));
    usesStdio[port] = spec.kind == LineSpec::Kind::Stdio;
  }
  return {};
}

bool portUsesStdio(int port) { return port >= 1 && port <= 4 && usesStdio[port]; }
