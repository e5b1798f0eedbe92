#include <cstdio>
#include <string>

#include "base/program_version.h"
#include "gamehost/game_host.h"
#include "gamehost/host_log.h"
#include "gamehost/host_settings.h"
#include "gamehost/web_listener.h"

namespace {

// The web page's listening socket, bound like the telnet one.
bool startWeb(const HostSettings& settings, WebListener& web, std::string& error) {
  HostSettings at = settings;
  at.address = settings.web.address;
  at.port = settings.web.port;
  const int listener = listenForCallers(at, error);
  return listener >= 0 && web.start(settings.web, listener, error);
}

// The SSH listening socket, bound like the telnet one, and the host key.
bool startSsh(const HostSettings& settings, SshListener& ssh, std::string& error) {
  if (!ssh.hostKey.loadOrMake(settings.ssh.hostKeyPath, error)) return false;
  if (ssh.hostKey.made()) hostLog("made a new SSH host key in " + settings.ssh.hostKeyPath);
  HostSettings at = settings;
  at.address = settings.ssh.address;
  at.port = settings.ssh.port;
  ssh.socket = listenForCallers(at, error);
  return ssh.socket >= 0;
}

}  // namespace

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
  WebListener web;
  if (error.empty() && settings.web.enabled()) startWeb(settings, web, error);
  SshListener ssh;
  if (error.empty() && settings.ssh.enabled()) startSsh(settings, ssh, error);
  if (!error.empty()) {
    std::fprintf(stderr, "parrotone-host: %s\n", error.c_str());
    return 2;
  }
  return serveCallers(settings, listener, settings.web.enabled() ? &web : nullptr,
                      settings.ssh.enabled() ? &ssh : nullptr);
}
