#pragma once
// parrotone-host: callers on a TCP port, one door per caller on a node of
// its own.

#include <string>

#include "gamehost/host_settings.h"
#include "gamehost/web_listener.h"

// The listening socket for the settings' address, or -1 with the reason in
// error.
int listenForCallers(const HostSettings& settings, std::string& error);

// Takes callers, from the web listener and the RLogin listener (-1: none)
// too when there are ones, until SIGINT or SIGTERM, then hangs up every
// door; returns the exit code.
int serveCallers(const HostSettings& settings, int listener, WebListener* web = nullptr, int rloginListener = -1);
