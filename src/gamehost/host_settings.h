#pragma once
// The game host's options, parsed once into typed values.

#include <string>

#include "base/command_line.h"
#include "gamehost/rlogin_settings.h"
#include "gamehost/ssh_settings.h"
#include "gamehost/web_settings.h"
#include "host/lines/line_settings.h"

struct HostSettings {
  std::string address = "127.0.0.1";
  std::string port = "2323";
  int nodes = 4;
  std::string door;  // empty: parrotone beside this program
  std::string gameDir = ".";
  CallerCharset charset = CallerCharset::Auto;  // Auto: found for each caller
  std::string bbsName = "Parrotone";
  std::string sysopName = "Sysop";
  int minutes = 60;
  std::string logPath = "-";  // "-": standard error
  int perAddress = 2;         // connections at once from one address
  int silenceSeconds = 30;    // for a caller's first byte
  WebSettings web;
  RloginSettings rlogin;
  SshSettings ssh;
};

CommandLine parseHostSettings(int argc, char** argv, HostSettings& settings);

// Fills in the door's default path, makes the game directory absolute and
// finds the web page; returns what is wrong, else empty.
std::string completeHostSettings(HostSettings& settings);

// The --help text.
std::string hostSettingsUsage();
