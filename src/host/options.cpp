// The host options that come before the door's own arguments.
#include "host/options.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host_internal.h"
#include "host/option_arg.h"

HostOptions hostOptions;

namespace {

const char* const kUsage =
    "usage: parrotone [host options] CONFIG [/L | IRQ]\n"
    "\n"
    "  CONFIG  the door's configuration file\n"
    "  /L      local logon: the player types at the local keyboard\n"
    "  IRQ     0-15: a non-standard IRQ for the serial port\n"
    "\n"
    "host options (--com2 to --com4 like --com1):\n"
    "  --com1=stdio                    the line is standard input and output: a BBS that\n"
    "                                  hands the caller to the door on stdio, a pty or a socket\n"
    "  --com1=fd:N                     the line is inherited descriptor N, such as the\n"
    "                                  caller's socket that a BBS passes on\n"
    "  --com1=listen:[ADDR:]PORT       wait for one telnet caller on a TCP port, on\n"
    "                                  127.0.0.1 unless an address is given\n"
    "  --com1=connect:HOST:PORT        connect to a TCP peer: a BBS's socket bridge, a\n"
    "                                  modem emulator\n"
    "  --com1=/dev/ttyS0               a real serial device: the divisor and line format\n"
    "                                  program termios, DCD and CTS come from the modem\n"
    "                                  lines, DTR and RTS go to them\n"
    "  --telnet=auto|on|off            telnet protocol on the line; auto means on for sockets\n"
    "  --charset=cp437|utf8            bytes reach the caller as CP437 (BBS terminals) or\n"
    "                                  translated to UTF-8 (plain terminals)\n"
    "  --console=auto|tty|none         where the sysop screen is shown\n"
    "  --help                          show this text\n"
    "\n"
    "Without --comN a COM port is stdio when standard input is not a terminal, and\n"
    "/dev/ttyS0 to /dev/ttyS3 otherwise.\n";

[[noreturn]] void badOption(const std::string& arg, const char* why) {
  hostReport("parrotone: " + arg + ": " + why + "\n(parrotone --help lists the host options)\n");
  std::exit(2);
}

template <typename Mode>
bool pickMode(const std::string& value, const char* const names[], const Mode modes[], int count, Mode& out) {
  for (int i = 0; i < count; ++i) {
    if (value == names[i]) {
      out = modes[i];
      return true;
    }
  }
  return false;
}

void parseOption(const std::string& arg) {
  const OptionArg option = readOption(arg, kUsage);
  const std::string& name = option.name;
  const std::string& value = option.value;
  if (!option.hasValue) badOption(arg, "unknown host option");
  if (name.size() == 6 && name.rfind("--com", 0) == 0 && name[5] >= '1' && name[5] <= '4') {
    // What the line is, and whether it can be, is the COM ports' to say.
    if (value.empty()) badOption(arg, "expected stdio, fd:N, listen:[ADDR:]PORT, connect:HOST:PORT or a device path");
    hostOptions.com[name[5] - '0'] = value;
    return;
  }
  if (name == "--telnet") {
    static const char* const names[] = {"auto", "on", "off"};
    static const TelnetMode modes[] = {TelnetMode::Auto, TelnetMode::On, TelnetMode::Off};
    if (!pickMode(value, names, modes, 3, hostOptions.telnet)) badOption(arg, "expected auto, on or off");
    return;
  }
  if (name == "--charset") {
    static const char* const names[] = {"cp437", "utf8"};
    static const CallerCharset modes[] = {CallerCharset::Cp437, CallerCharset::Utf8};
    if (!pickMode(value, names, modes, 2, hostOptions.charset)) badOption(arg, "expected cp437 or utf8");
    return;
  }
  if (name == "--console") {
    static const char* const names[] = {"auto", "tty", "none"};
    static const ConsoleMode modes[] = {ConsoleMode::Auto, ConsoleMode::Tty, ConsoleMode::None};
    if (!pickMode(value, names, modes, 3, hostOptions.console)) badOption(arg, "expected auto, tty or none");
    return;
  }
  badOption(arg, "unknown host option");
}

}  // namespace

int parseHostOptions(int argc, char** argv) {
  hostOptions = HostOptions{};
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") return i + 1;
    if (arg.rfind("--", 0) != 0) break;
    parseOption(arg);
  }
  return i;
}
