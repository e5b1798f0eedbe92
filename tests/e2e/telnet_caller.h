#pragma once
// A caller on a telnet connection, as a person with a BBS terminal would be:
// a socket, the telnet protocol (libtelnet, refusing every option) and an
// 80x25 BBS terminal that shows the door's CP437 bytes as their glyphs and
// answers the door's queries. Given a terminal type, it names that type
// when asked (TERMINAL-TYPE) instead of refusing. Attached to another program's terminal (an
// RLogin client's pty) it speaks no telnet, and may read UTF-8.

#include <cstdint>
#include <functional>
#include <string>

#include "support/terminal_screen.h"

struct telnet_t;

class TelnetCaller {
 public:
  explicit TelnetCaller(std::string terminalType = {});
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  bool connect(int port);
  // Takes over fd, a pty master whose program is the caller's client.
  void attach(int fd, bool utf8);
  // Waits up to waitMs for bytes and takes what has come into the terminal,
  // one byte at a time, calling the watcher after each; false once the far
  // end has closed.
  bool pump(int waitMs);
  void type(const std::string& keys);

  // Called after every byte that reaches the terminal.
  std::function<void()> watcher;

  // Row y (1-25) as 80 CP437 characters; the character at (x, y).
  std::string row(int y) const;
  char at(int x, int y) const;
  bool screenContains(const std::string& text) const;
  // The whole screen, for failure messages.
  std::string dump() const;
  bool closed() const { return closed_; }
  // Every byte the terminal took, as it came.
  const std::string& received() const { return received_; }

  // For the telnet library's callback.
  void onTelnetData(const char* bytes, size_t n);
  void onTelnetSend(const char* bytes, size_t n);
  void onTerminalTypeAsked();

 private:
  int socket_ = -1;
  bool closed_ = false;
  bool attached_ = false;
  bool utf8_ = false;
  std::string terminalType_;
  std::string received_;
  telnet_t* telnet_ = nullptr;
  TerminalScreen screen_;
};
