#pragma once
// The host options that come before the door's own arguments.

#include <string>

enum class ConsoleMode { Auto, Tty, None };
enum class TelnetMode { Auto, On, Off };
enum class CallerCharset { Cp437, Utf8 };

struct HostOptions {
  std::string com[5];  // com[1]..com[4]: "stdio", "fd:N", "listen:[ADDR:]PORT",
                       // "connect:HOST:PORT" or a device path; empty: the default
  TelnetMode telnet = TelnetMode::Auto;
  CallerCharset charset = CallerCharset::Cp437;
  ConsoleMode console = ConsoleMode::Auto;
};

extern HostOptions hostOptions;

// Descriptors that wake the host from an idle wait when readable.
void addWakeDescriptor(int fd);
void removeWakeDescriptor(int fd);
