/*
 * Builds the door scenarios for the sysop tests and turns what a run leaves behind into screens
 * that can be compared. A test starts from remoteDoor or localDoor and adds timed keys and caller
 * bytes. Afterwards callerScreen plays the sent bytes through libvterm, and sameRepaintedArea
 * compares two screens. The shell helpers set COMSPEC in this process, so they have to be called
 * before the run that is to use it.
 */
#include "door_fixture.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "host/pc/video.h"
#include "support/dos_text.h"

namespace {

const DoorConfig kConfig{.dropDir = ".", .bbsName = "Test BBS", .sysopName = "The Sysop"};

// A directory of this test process for the shell stand-ins; it goes when
// the process ends.
std::string shellDir;
pid_t shellDirOwner;

void removeShellDirectory() {
  if (getpid() != shellDirOwner) return;  // a scenario's child leaves it alone
  // rmdir removes only an empty directory, so the script goes first. If it was never written,
  // unlink just fails.
  unlink((shellDir + "/marking-shell").c_str());
  rmdir(shellDir.c_str());
}

std::string shellDirectory() {
  if (shellDir.empty()) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char templ[] = "/tmp/parrotone-shell-XXXXXX";
    shellDir = mkdtemp(templ);
    // A forked child inherits both the path and the exit handler; the process id is what tells it
    // from the owner.
    shellDirOwner = getpid();
    std::atexit(removeShellDirectory);
  }
  return shellDir;
}

int colourIndex(const VTermColor& colour) {
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : 255;
}

}  // namespace

Scenario remoteDoor(bool ansi, int minutesAllowed) {
  Scenario s;
  s.args = {"door.cfg"};
  s.files["door.cfg"] = kConfig.text();
  s.files["DOOR.SYS"] = DoorSys{.comPort = "COM1:", .baudRate = "19200", .node = "1", .userName = "JOHN CALLER",
                                .securityLevel = "10", .minutesLeft = std::to_string(minutesAllowed),
                                .graphics = ansi ? "GR" : "NG", .blank = ""}
                            .text();
  return s;
}

Scenario localDoor() {
  Scenario s;
  s.args = {"door.cfg", "/L"};
  s.files["door.cfg"] = kConfig.text();
  s.keys.push_back({0, "Tester\r"});
  return s;
}

void keysAt(Scenario& scenario, int64_t ms, const std::string& keys) {
  scenario.keys.push_back({ms, keys});
}

void callerAt(Scenario& scenario, int64_t ms, const std::string& bytes) {
  scenario.caller.push_back({ms, bytes});
}

Screen localScreen() {
  Screen screen;
  std::memcpy(screen.cells, videoMemory, sizeof screen.cells);
  return screen;
}

void useMarkingShell() {
  const std::string path = shellDirectory() + "/marking-shell";
  std::ofstream(path) << "#!/bin/sh\necho shell > SHELL.MRK\n";
  chmod(path.c_str(), 0755);
  setenv("COMSPEC", path.c_str(), 1);
}

void useMissingShell() { setenv("COMSPEC", (shellDirectory() + "/no-such-shell").c_str(), 1); }

CallerScreen callerScreen(const std::string& bytes) {
  VTerm* vt = vterm_new(25, 80);
  // With UTF-8 off, each byte from 0x80 up is taken by itself and not as part of a longer
  // sequence.
  vterm_set_utf8(vt, 0);
  VTermScreen* vs = vterm_obtain_screen(vt);
  vterm_screen_reset(vs, 1);
  // FF clears the screen and homes the cursor, as on a BBS terminal; a
  // VT-style terminal would take it for a line feed.
  for (char c : bytes) {
    if (c == '\x0c')
      vterm_input_write(vt, "\x1b[2J\x1b[H", 7);
    else
      vterm_input_write(vt, &c, 1);
  }
  CallerScreen out;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      VTermScreenCell cell;
      vterm_screen_get_cell(vs, VTermPos{row, col}, &cell);
      const uint32_t c = cell.chars[0];
      out.chars[row] += c == 0 ? ' ' : (c < 0x80 ? static_cast<char>(c) : '?');
      // The terminal's default colours are the PC's light grey on black.
      const int fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : colourIndex(cell.fg);
      const int bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : colourIndex(cell.bg);
      // Bits 0-3 hold the foreground, 4-6 the background and 7 bold: foreground 6 on background 1
      // in bold gives 0x96. Packing them lets the looks of a row be compared as a string.
      out.looks[row] +=
          static_cast<char>((fg & 0x0F) | ((bg & 0x07) << 4) | (cell.attrs.bold ? 0x80 : 0));
    }
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  // libvterm counts rows and columns from 0, the door from 1.
  out.cursorX = cursor.col + 1;
  out.cursorY = cursor.row + 1;
  vterm_free(vt);
  return out;
}

bool sameRepaintedArea(const Screen& a, const Screen& b) {
  // The offset of the first cell left out is also the number of bytes before it: 22 rows of 160
  // and 78 cells of 2 make 3676.
  const int bytes = videoOffset(79, 23);
  return std::memcmp(a.cells, b.cells, bytes) == 0;
}

bool sameRepaintedArea(const CallerScreen& a, const CallerScreen& b) {
  for (int row = 0; row < 23; ++row) {
    // Rows count from 0 here, so 22 is screen row 23, of which only 78 columns are compared.
    const int width = row == 22 ? 78 : 80;
    if (a.chars[row].compare(0, width, b.chars[row], 0, width) != 0) return false;
    if (a.looks[row].compare(0, width, b.looks[row], 0, width) != 0) return false;
  }
  return true;
}
