#pragma once
// A terminal emulator (libvterm) that shows what a stream of bytes draws:
// the caller's terminal, or the sysop's.

#include <cstdint>
#include <functional>
#include <string>

struct VTerm;
struct VTermScreen;

class TerminalScreen {
 public:
  TerminalScreen(int rows, int columns);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void feed(const char* bytes, size_t n);
  // Makes this a BBS (ANSI.SYS-style) terminal: a screen clear also homes
  // the cursor, which xterm-style emulators leave where it was.
  void homeOnClear() { homeOnClear_ = true; }
  // Row y (1-based) as UTF-8, blanks kept, trailing blanks removed.
  std::string row(int y) const;
  // The character of a cell (column, row, 1-based) as UTF-8, a blank where
  // nothing was written.
  std::string at(int x, int y) const;
  bool contains(const std::string& text) const;
  // The background colour index of a cell (column, row, 1-based), or -1.
  int background(int x, int y) const;
  // What a cell (column, row, 1-based) shows: its character (0 where nothing
  // was written), its colour indexes (-1 for the terminal's default) and
  // whether it is bold.
  struct Look {
    uint32_t character;
    int foreground, background;
    bool bold;
  };
  Look look(int x, int y) const;
  // Where the terminal's answers (to a cursor-position query) go.
  void onAnswer(std::function<void(const char*, size_t)> answer) { answer_ = std::move(answer); }

 private:
  static void output(const char* bytes, size_t n, void* self);
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, columns_;
  bool homeOnClear_ = false;
  std::string recent_;  // the last bytes fed, to spot a screen clear split across feeds
  std::function<void(const char*, size_t)> answer_;
};
