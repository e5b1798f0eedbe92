#pragma once
// The host options that come before the door's own arguments, parsed once
// into typed values.

#include <string>

#include "base/command_line.h"
#include "host/console/terminal.h"
#include "host/lines/line_choice.h"
#include "host/lines/line_settings.h"

struct HostOptions {
  LineChoice com[5];  // com[1]..com[4]; Kind::Default: stdio or /dev/ttySn
  TelnetMode telnet = TelnetMode::Auto;
  CallerCharset charset = CallerCharset::Auto;
  bool rlogin = false;
  ConsoleMode console = ConsoleMode::Auto;
  CarrierSource carrier = CarrierSource::Dcd;
  FlowControl flow = FlowControl::Cts;
  std::string logFile;  // --log: empty for none, "-" for standard error
  std::string dropDir;  // stands in for the configuration's drop-file directory

  LineSettings lineSettings() const { return {telnet, charset, carrier, flow, rlogin}; }
};

// The options the host was started with.
extern HostOptions hostOptions;

// Parses the host options at the front of argv into options.
CommandLine parseHostOptions(int argc, char** argv, HostOptions& options);

// The --help text.
std::string hostUsage();
// The --version text: the program's name and version.
std::string hostVersion();
