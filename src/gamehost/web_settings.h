#pragma once
// The game host's web options: where the terminal page and its WebSocket
// are served, which other pages may open the socket, and where the page's
// files are.

#include <string>
#include <vector>

#include "base/command_line.h"

struct WebSettings {
  std::string address = "127.0.0.1";
  std::string port;                  // empty: no web listener
  std::vector<std::string> origins;  // allowed besides the page's own
  std::string pageDir;               // found by completeWebSettings
  bool enabled() const { return !port.empty(); }
};

std::vector<OptionSpec> webOptions(WebSettings& settings);

// Finds the page's files (installed beside the program, or in the build
// tree) when the web listener is on; returns what is wrong, else empty.
// programDir ends in a slash.
std::string completeWebSettings(WebSettings& settings, const std::string& programDir);
