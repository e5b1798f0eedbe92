#include <cstdio>
#include <string>

#include "base/program_version.h"
#include "gamehost/game_host.h"
#include "gamehost/host_log.h"
#include "gamehost/host_settings.h"

int main(int argc, char** argv) {
  HostSettings settings;
  const CommandLine line = parseHostSettings(argc, argv, settings);
  if (line.outcome == CommandLine::Outcome::Help) {
    std::fputs(hostSettingsUsage().c_str(), stdout);
    return 0;
  }
  if (line.outcome == CommandLine::Outcome::Version) {
    std::printf("parrotone-host %d.%d\n", kVersionMajor, kVersionMinor);
    return 0;
  }
  std::string error = line.outcome == CommandLine::Outcome::Error ? line.error : completeHostSettings(settings);
  if (error.empty()) error = openHostLog(settings.logPath);
  const int listener = error.empty() ? listenForCallers(settings, error) : -1;
  if (!error.empty()) {
    std::fprintf(stderr, "parrotone-host: %s\n", error.c_str());
    return 2;
  }
  return serveCallers(settings, listener);
}
