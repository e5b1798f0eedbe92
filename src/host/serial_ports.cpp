/*
 * Turns each port's option text into a line and wires that line to an emulated UART.
 * serialPortsStart picks the text, makeLine parses it, and serialPortConnect stores the line,
 * gives the UART a bare pointer to it and maps the chip's registers. Port accesses then reach the
 * chip through readPort and writePort, while pumpPorts services the chips. The arrays are indexed
 * by port number 1-4; entry 0 only fills the gap.
 */
#include "host/serial_ports.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/host_internal.h"
#include "host/line_kinds.h"
#include "host/pic.h"
#include "host/ports.h"

namespace {

constexpr uint16_t kBases[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int kStandardIrqs[5] = {-1, 4, 3, 4, 3};

Uart16550 uarts[5];
// Owns the lines; a UART holds just the raw pointer, so a line replaced here has to be attached
// anew.
std::unique_ptr<Line> lines[5];
bool usesStdio[5];

uint8_t readPort(void* context, uint16_t offset) { return uartRead(*static_cast<Uart16550*>(context), offset); }
void writePort(void* context, uint16_t offset, uint8_t value) {
  uartWrite(*static_cast<Uart16550*>(context), offset, value);
}

void pumpPorts() {
  for (int port = 1; port <= 4; ++port) uartService(uarts[port]);
}

bool startsWith(const std::string& s, const char* prefix, std::string& rest) {
  std::string p(prefix);
  if (s.compare(0, p.size(), p) != 0) return false;
  rest = s.substr(p.size());
  return true;
}

// At most five digits, so std::stoi cannot overflow before the range test.
bool isPortNumber(const std::string& s) {
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  int n = std::stoi(s);
  return n >= 1 && n <= 65535;
}

// "HOST:PORT", "[V6ADDRESS]:PORT" or, when hostOptional, "PORT".
bool splitHostPort(const std::string& s, bool hostOptional, std::string& host, std::string& port) {
  // The last colon separates the port, so "[::1]:2323" gives host "::1" and port "2323".
  size_t colon = s.rfind(':');
  if (colon == std::string::npos) {
    if (!hostOptional) return false;
    host.clear();
    port = s;
  } else {
    host = s.substr(0, colon);
    port = s.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // An optional host is left out together with its colon: "2323" is accepted, ":2323" is not.
    if (host.empty()) return false;
  }
  return isPortNumber(port);
}

std::unique_ptr<Line> makeLine(const std::string& value, const LineSettings& settings, std::string& error) {
  std::string rest, host, port;
  if (value == "stdio") return makeStdioLine(settings);
  if (startsWith(value, "fd:", rest)) {
    // Nine digits at most keep std::stoi within int.
    if (rest.empty() || rest.size() > 9 || rest.find_first_not_of("0123456789") != std::string::npos) {
      error = "fd: needs a descriptor number";
      return nullptr;
    }
    return makeFdLine(std::stoi(rest), settings, error);
  }
  if (startsWith(value, "listen:", rest)) {
    if (!splitHostPort(rest, true, host, port)) {
      error = "listen: needs [ADDR:]PORT";
      return nullptr;
    }
    return makeListenLine(host, port, settings, error);
  }
  if (startsWith(value, "connect:", rest)) {
    if (!splitHostPort(rest, false, host, port)) {
      error = "connect: needs HOST:PORT";
      return nullptr;
    }
    return makeConnectLine(host, port, settings);
  }
  // Tested after the prefixes, so a slash inside a prefixed value does not make it a device path.
  if (value.find('/') != std::string::npos) return makeSerialDeviceLine(value, settings);
  error = "not a line (stdio, fd:N, listen:[ADDR:]PORT, connect:HOST:PORT or a device path)";
  return nullptr;
}

std::string defaultLine(int port) {
  if (!isatty(STDIN_FILENO)) return "stdio";
  return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace

void serialPortConnect(int port, std::unique_ptr<Line> line, int irq) {
  if (port < 1 || port > 4) return;
  if (lines[port]) lines[port]->shutDown();
  // Lowers the old interrupt while the UART still knows its number; uartAttach below is given the
  // new one.
  if (uarts[port].irqLevel) picSetLine(uarts[port].irq, false);
  lines[port] = std::move(line);
  usesStdio[port] = false;
  uartAttach(uarts[port], lines[port].get(), irq >= 0 ? irq : kStandardIrqs[port]);
  attachPortDevice(kBases[port], 8, PortDevice{readPort, writePort, &uarts[port]});
  addDevicePump(pumpPorts);
}

void serialPortsStart(const HostOptions& options) {
  LineSettings settings{options.telnet, options.charset};
  for (int port = 1; port <= 4; ++port) {
    std::string value = options.com[port].empty() ? defaultLine(port) : options.com[port];
    std::string error;
    std::unique_ptr<Line> line = makeLine(value, settings, error);
    if (!line) {
      hostReport("parrotone: --com" + std::to_string(port) + "=" + value + ": " + error + "\n");
      std::exit(2);
    }
    serialPortConnect(port, std::move(line));
    // Set after serialPortConnect, which clears the flag.
    usesStdio[port] = value == "stdio";
  }
  // Exit handlers run in reverse order of registration, so the lines are shut down before the
  // static array that owns them is destroyed.
  std::atexit(serialPortsStop);
}

void serialPortsStartVirtual() {
  for (int port = 1; port <= 4; ++port) serialPortConnect(port, makeVirtualLine());
}

bool serialPortUsesStdio(int port) { return port >= 1 && port <= 4 && usesStdio[port]; }

void serialPortsStop() {
  for (int port = 1; port <= 4; ++port)
    if (lines[port]) lines[port]->shutDown();
}

// A number outside 1-4 yields port 1's chip, so the reference is valid for every argument.
Uart16550& serialPortUart(int port) { return uarts[port >= 1 && port <= 4 ? port : 1]; }
