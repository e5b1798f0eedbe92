#pragma once
// What a COM port is connected to, as a host option names it, parsed once
// into a typed value: stdio, fd:N, listen:[ADDR:]PORT, connect:HOST:PORT or
// a device path.

#include <string>

#include "host/lines/line_settings.h"

struct LineChoice {
  enum class Kind { Default, Stdio, Fd, Listen, Connect, Device };
  Kind kind = Kind::Default;
  int fd = -1;       // Fd
  std::string host;  // Listen (empty: 127.0.0.1), Connect
  std::string port;  // Listen, Connect
  std::string path;  // Device
  std::string text;  // as written on the command line
};

// Parses the value of a --comN option; false with the reason in error.
bool parseLineChoice(const std::string& text, LineChoice& choice, std::string& error);

// "HOST:PORT", "[V6ADDRESS]:PORT" or, when hostOptional, "PORT" alone.
// Ports run from 1 (or 0 when allowZero) to 65535.
bool splitHostPort(const std::string& text, bool hostOptional, bool allowZero, std::string& host,
                   std::string& port);

// "cp437", "utf8" or "auto".
bool parseCallerCharset(const std::string& text, CallerCharset& charset);
