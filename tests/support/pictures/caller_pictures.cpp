// The README's pictures, from a caller's real session: starts the built door
// as a BBS starts it for a remote caller (a drop file naming COM1 in a node
// directory, the caller's TCP socket handed over as an inherited descriptor,
// no local console), plays as the caller on a BBS terminal, and writes the
// caller's screen at three moments as 80x25 CP437 ANSI files for ansilove:
//   version.ans  the version screen, drawn to its pause prompt
//   menu.ans     the options menu, with its spinner turning
//   game.ans     the first game's board with a cell lit by the computer
//
//   caller_pictures OUTDIR
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

#include "base/cp437_glyphs.h"
#include "support/door_process.h"
#include "support/dos_text.h"
#include "support/terminal_screen.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kStepMs = 20000;
constexpr int kRed = 1;

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + path);
}

// The door as a BBS starts it for the caller on the other end of callerSocket.
class Door {
 public:
  Door() {
    char templ[] = "/tmp/parrotone-pictures-XXXXXX";
    if (!mkdtemp(templ)) throw std::runtime_error("cannot make a node directory");
    dir_ = templ;
    writeFile(dir_ + "/door.cfg", DoorConfig{}.text());
    if (mkdir((dir_ + "/NODE1").c_str(), 0755) != 0) throw std::runtime_error("cannot make NODE1");
    writeFile(dir_ + "/NODE1/DOOR.SYS", DoorSys{.comPort = "COM1:"}.text());
    int accepted = -1;
    if (!loopbackPair(accepted, callerSocket)) throw std::runtime_error("no loopback connection");

    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      redirectStdio("door.out");
      fcntl(accepted, F_SETFD, 0);  // the one descriptor the door inherits
      execDoor({"--console=none", "--com1=fd:" + std::to_string(accepted), "--telnet=off", "door.cfg"});
    }
    close(accepted);
    end_.watch(pid);
  }
  ~Door() {
    end_.kill();
    if (callerSocket >= 0) close(callerSocket);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Waits for the door's end: its exit code.
  int exitCode(int timeoutMs) {
    for (const int64_t end = nowMs() + timeoutMs; !end_.reap() && nowMs() < end;) {
      pollfd ended{end_.fd(), POLLIN, 0};
      poll(&ended, end_.fd() >= 0 ? 1 : 0, end_.pollTimeout(end - nowMs()));
    }
    if (!end_.ended()) throw std::runtime_error("the door did not end after the caller quit");
    return WIFEXITED(end_.status()) ? WEXITSTATUS(end_.status()) : -1;
  }

  int callerSocket = -1;

 private:
  std::string dir_;
  ChildEnd end_;
};

// A caller on a BBS terminal: the door's CP437 bytes shown as their glyphs.
class Caller {
 public:
  explicit Caller(int socket) : socket_(socket) {
    screen.homeOnClear();
    screen.onAnswer([this](const char* bytes, size_t n) { type(std::string(bytes, n)); });
  }

  // Takes the door's bytes into the screen until done() holds after one of
  // them; a later byte of the same read belongs to the next moment.
  void waitUntil(const std::string& moment, const std::function<bool()>& done) {
    if (!take(moment, done)) throw std::runtime_error("the door closed the line before " + moment);
  }

  // Takes the door's last bytes until it lets go of the line.
  void waitForLineClosed() { take("the line closed", [] { return false; }); }

  void type(const std::string& keys) {
    if (write(socket_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw std::runtime_error("cannot send the caller's keys");
  }

  TerminalScreen screen{kRows, kColumns};

 private:
  // False when the line closed before done() held.
  bool take(const std::string& moment, const std::function<bool()>& done) {
    for (const int64_t end = nowMs() + kStepMs; nowMs() < end;) {
      pollfd line{socket_, POLLIN, 0};
      if (poll(&line, 1, static_cast<int>(end - nowMs())) <= 0) continue;
      char bytes[4096];
      const ssize_t n = read(socket_, bytes, sizeof bytes);
      if (n <= 0) return false;
      for (ssize_t i = 0; i < n; ++i) {
        show(static_cast<uint8_t>(bytes[i]));
        if (done()) return true;
      }
    }
    throw std::runtime_error("the caller's screen never showed " + moment);
  }

  void show(uint8_t byte) {
    char glyph[3];
    const int length = byte < 0x80 ? (glyph[0] = static_cast<char>(byte), 1) : cp437ToUtf8(byte, glyph);
    screen.feed(glyph, static_cast<size_t>(length));
  }
  int socket_;
};

// The screen as an ANSI file that redraws it from the top-left corner: 80
// cells a row (the renderer wraps after the 80th), CP437 characters and the
// colour codes of a DOS screen, written where the colours change.
std::string ansiFile(const TerminalScreen& screen) {
  std::string text;
  std::string current;
  for (int y = 1; y <= kRows; ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      const TerminalScreen::Look look = screen.look(x, y);
      const int foreground = look.foreground < 0 ? 7 : look.foreground;
      const int background = look.background < 0 ? 0 : look.background;
      const bool bright = look.bold || foreground >= 8;
      const std::string colours = std::string("\x1b[0;") + (bright ? "1;" : "") + std::to_string(30 + foreground % 8) +
                                  ";" + std::to_string(40 + background % 8) + "m";
      if (colours != current) text += current = colours;
      const uint32_t c = look.character;
      if (c == 0 || (c >= 0x20 && c < 0x7F)) {
        text += c == 0 ? ' ' : static_cast<char>(c);
      } else {
        const int byte = cp437FromUnicode(c);
        if (byte < 0) {
          char where[64];
          std::snprintf(where, sizeof where, "cell %d,%d holds U+%04X", x, y, static_cast<unsigned>(c));
          throw std::runtime_error(std::string(where) + ", which CP437 cannot show");
        }
        text += static_cast<char>(byte);
      }
    }
  }
  return text + "\x1b[0m";
}

// The menu's spinner, drawn after the panel: a face of -\|/ in brackets.
bool spinnerShown(const TerminalScreen& screen) {
  for (int y = 1; y <= kRows; ++y) {
    const std::string row = screen.row(y);
    for (const char* face : {"(-)", "(\\)", "(|)", "(/)"})
      if (row.find(face) != std::string::npos) return true;
  }
  return false;
}

// The digit of a cell the computer lit (white on red), or 0.
char litDigit(const TerminalScreen& screen) {
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x) {
      const TerminalScreen::Look look = screen.look(x, y);
      if (look.background == kRed && look.character >= '1' && look.character <= '9')
        return static_cast<char>(look.character);
    }
  return 0;
}

// From the caller's first turn to the door's end, as a caller leaves: a
// wrong digit, the missed screen, the score table, then Quit To BBS.
void missAndQuit(Caller& caller, char lit) {
  caller.waitUntil("the caller's turn", [&] { return caller.screen.contains("(Your Turn)"); });
  caller.type(std::string(1, static_cast<char>('1' + (lit - '0') % 9)));
  caller.waitUntil("the missed screen", [&] { return caller.screen.contains("(PRESS ENTER)"); });
  caller.type("\r");
  caller.waitUntil("the score table",
                   [&] { return caller.screen.contains("USERNAME") && caller.screen.contains("(PRESS ENTER)"); });
  caller.type("\r");
  caller.waitUntil("the options menu again", [&] { return spinnerShown(caller.screen); });
  caller.type("3");
  caller.waitForLineClosed();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: caller_pictures OUTDIR\n";
    return 2;
  }
  const std::string out = argv[1];
  try {
    Door door;
    Caller caller(door.callerSocket);
    caller.waitUntil("the version screen", [&] { return caller.screen.contains("= pause ="); });
    writeFile(out + "/version.ans", ansiFile(caller.screen));
    caller.type("\r");
    caller.waitUntil("the options menu", [&] {
      return caller.screen.contains("-=OPTIONS MENU=-") && caller.screen.contains("(4) Play Parrotone!") &&
             spinnerShown(caller.screen);
    });
    writeFile(out + "/menu.ans", ansiFile(caller.screen));
    caller.type("4");
    caller.waitUntil("a lit cell",
                     [&] { return caller.screen.contains("(Computer's Turn)") && litDigit(caller.screen) != 0; });
    writeFile(out + "/game.ans", ansiFile(caller.screen));
    missAndQuit(caller, litDigit(caller.screen));
    if (const int code = door.exitCode(kStepMs); code != 0)
      throw std::runtime_error("the door ended with exit code " + std::to_string(code));
  } catch (const std::exception& failure) {
    std::cerr << "caller_pictures: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
