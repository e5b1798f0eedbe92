/*
 * Defines the host's command-line options as one table that serves both parsing and the help text.
 * Each entry pairs its help with a handler that checks a value and writes it into the HostOptions
 * the table was built for; a handler returns an empty string on success, else what it expected.
 * parseHostOptions() builds the table over the caller's options, hostUsage() over a throwaway
 * object.
 */
#include "host/options.h"

#include "base/program_version.h"

// The process-wide settings; hostStart() passes them to the serial ports and takes the console
// mode from them.
HostOptions hostOptions;

namespace {

// Looks value up in names and stores the mode at the same index, so the two arrays must list their
// entries in the same order; the shared N makes a difference in length a compile error. With
// --telnet=on, names[1] matches and out becomes modes[1], TelnetMode::On. The match is exact, case
// included, and a value that matches nothing leaves out as it was.
template <typename Mode, size_t N>
std::string pickMode(const std::string& value, const char* const (&names)[N], const Mode (&modes)[N],
                     Mode& out, const char* expected) {
  for (size_t i = 0; i < N; ++i) {
    if (value == names[i]) {
      out = modes[i];
      return {};
    }
  }
  return expected;
}

// The handler copies port but refers to options, so the HostOptions object must live as long as
// the table is used. The port number itself, 1 to 4, is the index into options.com.
OptionSpec comOption(int port, HostOptions& options, const char* help) {
  return {"--com" + std::to_string(port), "stdio", help, [port, &options](const std::string& value) -> std::string {
            // An empty value is caught here so that the message can list the accepted forms; other
            // values get their error text from parseLineChoice().
            if (value.empty()) return "expected stdio, fd:N, listen:[ADDR:]PORT, connect:HOST:PORT or a device path";
            std::string error;
            return parseLineChoice(value, options.com[port], error) ? "" : error;
          }};
}

// A directory the door's 255-character paths can take, with the drop
// file's name after it; a line of text. A trailing "/" goes, since the door
// puts its own separator after the directory.
std::string takeDropDir(const std::string& value, std::string& out) {
  // 200 of the 255 characters leave 55 for the separator and the drop file's name. The length is
  // checked before trailing slashes go, so they count towards it.
  constexpr size_t kMaxDropDir = 200;
  if (value.empty() || value.size() > kMaxDropDir) return "expected a directory of 1-200 characters";
  // Reading the bytes as unsigned lets those from 0x80 up through, as in UTF-8 names; as negative
  // chars they would fall below 0x20 and be refused.
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return "expected a directory without control characters";
  // "/bbs/node1//" becomes "/bbs/node1", while the size test below keeps the root directory "/"
  // from shrinking to nothing.
  out = value;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return {};
}

// Another form of --com1's value, listed under it; it takes nothing itself.
OptionSpec comForm(const char* form, const char* help) { return {"--com1", form, help, nullptr}; }

// The lambdas capture the object behind the options parameter, not the parameter itself, so they
// stay valid after this function returns, for as long as that object does.
std::vector<OptionSpec> hostOptionTable(HostOptions& options) {
  std::vector<OptionSpec> table{
      comOption(1, options,
                "the line is standard input and output: a BBS that\nhands the caller to the door on stdio, a pty or a socket"),
      comForm("fd:N", "the line is inherited descriptor N, such as the\ncaller's socket that a BBS passes on"),
      comForm("listen:[ADDR:]PORT", "wait for one telnet caller on a TCP port, on\n127.0.0.1 unless an address is given"),
      comForm("connect:HOST:PORT", "connect to a TCP peer: a BBS's socket bridge, a\nmodem emulator"),
      comForm("/dev/ttyS0",
              "a real serial device: the divisor and line format\nprogram termios, DCD and CTS come from the modem\n"
              "lines, DTR and RTS go to them"),
  };
  // These ports have working handlers but no help text of their own; the heading in hostUsage()
  // refers the reader to --com1.
  for (int port = 2; port <= 4; ++port) table.push_back(comOption(port, options, ""));  // like --com1
  table.push_back({"--telnet", "auto|on|off",
                   "telnet protocol on the line; auto means on for\nsockets, and on one handed over (fd:N, DOOR32.SYS)\n"
                   "only answers the caller, as the BBS has negotiated;\non makes its own offers on any line",
                   [&options](const std::string& value) {
                     static const char* const names[] = {"auto", "on", "off"};
                     static const TelnetMode modes[] = {TelnetMode::Auto, TelnetMode::On, TelnetMode::Off};
                     return pickMode(value, names, modes, options.telnet, "expected auto, on or off");
                   }});
  table.push_back({"--rlogin", "",
                   "the line is an RLogin connection whose handshake is\ndone (the game host's): no telnet, and the client's\n"
                   "window sizes are taken off it",
                   [&options](const std::string& value) -> std::string {
                     // The option is a plain switch, so text given as its value is refused rather
                     // than ignored. The explicit return type is needed because the lambda returns
                     // string literals, which would otherwise make it return a pointer.
                     if (!value.empty()) return "takes no value";
                     options.rlogin = true;
                     return {};
                   }});
  table.push_back({"--charset", "auto|cp437|utf8",
                   "bytes reach the caller as CP437 (BBS terminals) or\ntranslated to UTF-8 (plain terminals); auto (the\n"
                   "default) asks a listen: line's caller its terminal\ntype, and is CP437 on other lines",
                   [&options](const std::string& value) -> std::string {
                     // Auto may be stored as it is: charsetForCaller() turns it into one of the
                     // two real sets from the terminal's type.
                     return parseCallerCharset(value, options.charset) ? "" : "expected auto, cp437 or utf8";
                   }});
  table.push_back({"--carrier", "dcd|always",
                   "on a serial device: carrier from DCD, or up while\nthe device is open (a cable without DCD; a pty,\n"
                   "which has no modem lines, is always so)",
                   [&options](const std::string& value) {
                     static const char* const names[] = {"dcd", "always"};
                     static const CarrierSource sources[] = {CarrierSource::Dcd, CarrierSource::Always};
                     return pickMode(value, names, sources, options.carrier, "expected dcd or always");
                   }});
  table.push_back({"--flow", "cts|none",
                   "on a serial device: the CTS handshake, or none for a\ncable without CTS",
                   [&options](const std::string& value) {
                     static const char* const names[] = {"cts", "none"};
                     static const FlowControl flows[] = {FlowControl::Cts, FlowControl::None};
                     return pickMode(value, names, flows, options.flow, "expected cts or none");
                   }});
  table.push_back({"--console", "auto|tty|none", "where the sysop screen is shown",
                   [&options](const std::string& value) {
                     static const char* const names[] = {"auto", "tty", "none"};
                     static const ConsoleMode modes[] = {ConsoleMode::Auto, ConsoleMode::Tty, ConsoleMode::None};
                     return pickMode(value, names, modes, options.console, "expected auto, tty or none");
                   }});
  table.push_back({"--log", "FILE",
                   "append one line per event to FILE, with an ISO 8601\ntime (nodes may share one file); - for standard\nerror",
                   [&options](const std::string& value) -> std::string {
                     // openLogFile() takes an empty name to mean that no log was asked for, so an
                     // empty value has to be refused here. Only the name is stored; the file is
                     // opened later.
                     if (value.empty()) return "expected a file name, or - for standard error";
                     options.logFile = value;
                     return {};
                   }});
  table.push_back({"--drop-dir", "DIR",
                   "read the drop file from DIR instead of the directory\non line 2 of CONFIG: one CONFIG for every node",
                   [&options](const std::string& value) { return takeDropDir(value, options.dropDir); }});
  return table;
}

}  // namespace

// The newline is part of the text, so it can be printed as it stands.
std::string hostVersion() {
  return "parrotone " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "\n";
}

CommandLine parseHostOptions(int argc, char** argv, HostOptions& options) {
  // The reset comes before the handlers run, so an option that is not given has its default and
  // nothing is left from an earlier parse into the same object.
  options = HostOptions{};
  return parseCommandLine(argc, argv, hostOptionTable(options), false, "unknown host option");
}

std::string hostUsage() {
  // The table needs an object for its handlers to refer to, but only the names and help texts are
  // used here.
  HostOptions unused;
  std::vector<OptionSpec> table = hostOptionTable(unused);
  // These two are added for the help text alone, with no handler; the table that
  // parseHostOptions() passes on does not hold them.
  table.push_back({"--version", "", "show the program's name and version", nullptr});
  table.push_back({"--help", "", "show this text", nullptr});
  const std::string help = optionsHelp(table);
  return "usage: parrotone [host options] CONFIG [/L | IRQ]\n"
         "\n"
         "  CONFIG  the door's configuration file\n"
         "  /L      local logon: the player types at the local keyboard\n"
         "  IRQ     0-15: a non-standard IRQ for the serial port\n"
         "\n"
         "host options (--com2 to --com4 like --com1):\n" +
         help +
         "\n"
         "Without --comN a COM port is stdio when standard input is not a terminal, and\n"
         "/dev/ttyS0 to /dev/ttyS3 otherwise.\n";
}
