/*
 * Starts the host: reads the settings, opens the log, opens the telnet listener and those of web,
 * rlogin and SSH that are enabled, and hands them to serveCallers. One error string ties the steps
 * together: once it is filled, no further listener is opened, and the message goes to stderr with
 * exit code 2. The web and SSH objects are locals of main, so the pointers to them in listeners
 * stay valid while serveCallers runs.
 */
#include <cstdio>
#include <string>

#include "base/program_version.h"
#include "gamehost/accept_backoff.h"
#include "gamehost/game_host.h"
#include "gamehost/host_log.h"
#include "gamehost/host_settings.h"
#include "gamehost/web_listener.h"

namespace {

// A listening socket bound like the telnet one, at another address.
int listenAt(const HostSettings& settings, const std::string& address, const std::string& port, std::string& error) {
  // Works on a copy, so the telnet address and port in the caller's settings stay as they are.
  HostSettings at = settings;
  at.address = address;
  at.port = port;
  return listenForCallers(at, error);
}

bool startWeb(const HostSettings& settings, WebListener& web, std::string& error) {
  const int listener = listenAt(settings, settings.web.address, settings.web.port, error);
  // A negative listener means that it could not be opened; web.start is then not called.
  return listener >= 0 && web.start(settings.web, listener, error);
}

// The SSH listening socket, bound like the telnet one, and the host key.
bool startSsh(const HostSettings& settings, SshListener& ssh, std::string& error) {
  // The key comes before the socket, so no port is bound when the key can be neither loaded nor
  // made.
  if (!ssh.hostKey.loadOrMake(settings.ssh.hostKeyPath, error)) return false;
  if (ssh.hostKey.made()) hostLog("made a new SSH host key in " + settings.ssh.hostKeyPath);
  ssh.socket = listenAt(settings, settings.ssh.address, settings.ssh.port, error);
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
  // An error on the command line wins; completeHostSettings then does not run.
  std::string error = line.outcome == CommandLine::Outcome::Error ? line.error : completeHostSettings(settings);
  if (error.empty()) error = openHostLog(settings.logPath);
  // Before the web listener starts: its library sizes its tables by the limit.
  if (const std::string why = raiseDescriptorLimit(); error.empty() && !why.empty()) hostLog(why);
  HostListeners listeners;
  if (error.empty()) listeners.telnet = listenForCallers(settings, error);
  WebListener web;
  // The pointer is set only after a successful start, so a listener that is disabled or failed is
  // not passed on.
  if (error.empty() && settings.web.enabled() && startWeb(settings, web, error)) listeners.web = &web;
  if (error.empty() && settings.rlogin.enabled())
    listeners.rlogin = listenAt(settings, settings.rlogin.address, settings.rlogin.port, error);
  SshListener ssh;
  if (error.empty() && settings.ssh.enabled() && startSsh(settings, ssh, error)) listeners.ssh = &ssh;
  if (!error.empty()) {
    std::fprintf(stderr, "parrotone-host: %s\n", error.c_str());
    return 2;
  }
  return serveCallers(settings, listeners);
}
