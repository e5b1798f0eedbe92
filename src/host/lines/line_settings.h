#pragma once
// How bytes cross a caller's line: the telnet protocol and the caller's
// character set.

enum class TelnetMode { Auto, On, Off };
enum class CallerCharset { Cp437, Utf8 };

struct LineSettings {
  TelnetMode telnet = TelnetMode::Auto;  // Auto: on for sockets
  CallerCharset charset = CallerCharset::Cp437;
};
