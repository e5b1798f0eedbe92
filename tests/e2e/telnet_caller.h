#pragma once
// A caller on a telnet connection, as a person with a BBS terminal would be:
// a socket, the telnet protocol (libtelnet, refusing every option) and an
// 80x25 terminal emulator (libvterm) that takes the door's CP437 bytes and
// answers its queries. Like ANSI.SYS and the BBS terminals, and unlike
// xterm, it homes the cursor when it clears the screen (ESC [2J).

#include <cstdint>
#include <functional>
#include <string>

struct telnet_t;
struct VTerm;
struct VTermScreen;

class TelnetCaller {
 public:
  TelnetCaller();
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  bool connect(int port);
  // Takes what arrives within waitMs into the terminal, one byte at a time,
  // calling the watcher after each; false once the far end has closed.
  bool pump(int waitMs);
  void type(const std::string& keys);
  void hangUp();

  // Called after every byte that reaches the terminal.
  std::function<void()> watcher;

  // Row y (1-25) as CP437 text; the character at (x, y), both from 1.
  std::string row(int y) const;
  char at(int x, int y) const;
  bool screenContains(const std::string& text) const;
  bool cursorAt(int x, int y) const;
  // The whole screen, for failure messages.
  std::string dump() const;
  bool closed() const { return closed_; }

  // For the telnet library's callback.
  void onTelnetData(const char* bytes, size_t n);
  void onTelnetSend(const char* bytes, size_t n);

 private:
  bool clearsScreen(uint8_t b);

  int socket_ = -1;
  bool closed_ = false;
  telnet_t* telnet_ = nullptr;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string sequence_;  // the escape sequence coming in, while there is one
};
