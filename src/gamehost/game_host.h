#pragma once
// parrotone-host: callers on a TCP port, one door per caller on a node of
// its own.

#include <string>

#include "gamehost/host_settings.h"
#include "gamehost/ssh_host_key.h"
#include "gamehost/web_listener.h"

// The listening socket for the settings' address, or -1 with the reason in
// error.
int listenForCallers(const HostSettings& settings, std::string& error);

// The SSH callers' listening socket and the host's key.
struct SshListener {
  int socket = -1;
  SshHostKey hostKey;
};

// The listening sockets of the kinds of callers the host takes (-1 or
// null: not taken).
struct HostListeners {
  int telnet = -1;
  int rlogin = -1;
  const SshListener* ssh = nullptr;
  WebListener* web = nullptr;
};

// Takes callers from every listener until SIGINT or SIGTERM, then hangs up
// every door; returns the exit code.
int serveCallers(const HostSettings& settings, const HostListeners& listeners);
