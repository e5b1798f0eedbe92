#include "host/console/renderer.h"

#include <csignal>
#include <cstdio>

#include "base/attribute.h"
#include "base/cp437_glyphs.h"
#include "host/pc/console.h"
#include "host/pc/video.h"

namespace {

RendererSink sink = {nullptr, nullptr};
bool attached = false;
int columns = kScreenColumns;
int rows = kScreenRows;
volatile sig_atomic_t resizePending = 0;
// BELs rung since the last flush, each sent: two BELs before a start-up
// error are two beeps. A runaway ringer sends no more than this many.
constexpr int kMostBellsPerFlush = 8;
int bellsPending = 0;

uint8_t shown[kVideoBytes];  // what the terminal shows, valid when !redrawAll
bool redrawAll = true;

// The terminal's cursor and colours as our output left them; 0 / -1: unknown.
int penX = 0, penY = 0;
int penAttr = -1;
int shownCursorHidden = -1;
int shownCursorStyle = -1;
bool cursorStyleSent = false;

// A frame leaves in one write: the buffer holds the largest, in which
// every cell needs a move (at most "ESC[25;80H"), a colour (at most
// "ESC[0;97;47;5m") and a three-byte glyph, after the clear and the bell and
// before the cursor.
constexpr int kMostBytesPerCell = 8 + 13 + 3;
constexpr int kMostBytesAroundCells = 64;
char out[kScreenColumns * kScreenRows * kMostBytesPerCell + kMostBytesAroundCells];
int outLength = 0;

void sendOut() {
  if (outLength > 0) sink.write(out, outLength);
  outLength = 0;
}

void emit(const char* bytes, int count) {
  if (outLength + count > static_cast<int>(sizeof out)) sendOut();
  for (int i = 0; i < count; ++i) out[outLength++] = bytes[i];
}

void emit(const char* text) {
  int n = 0;
  while (text[n]) ++n;
  emit(text, n);
}

void emitf(const char* format, int a, int b = 0) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, format, a, b);
  emit(buffer, n);
}

int visibleColumns() { return columns < kScreenColumns ? columns : kScreenColumns; }
int visibleRows() { return rows < kScreenRows ? rows : kScreenRows; }

void moveTo(int x, int y) {
  if (penX == x && penY == y) return;
  emitf("\x1b[%d;%dH", y, x);
  penX = x;
  penY = y;
}

void setAttr(uint8_t attr) {
  if (penAttr == attr) return;
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const int fgCode = (fg < 8 ? 30 : 90) + ansiColourOf(fg);
  emitf("\x1b[0;%d;%d", fgCode, 40 + ansiColourOf(bg));
  emit((attr & 0x80) ? ";5m" : "m");
  penAttr = attr;
}

void readSize() {
  sink.size(columns, rows);
  if (columns < 1 || rows < 1) {  // unknown: assume the PC's screen
    columns = kScreenColumns;
    rows = kScreenRows;
  }
}

void drawCell(int x, int y) {
  const int at = videoOffset(x, y);
  moveTo(x, y);
  setAttr(videoMemory[at + 1]);
  char glyph[3];
  emit(glyph, cp437ToUtf8(videoMemory[at], glyph));
  shown[at] = videoMemory[at];
  shown[at + 1] = videoMemory[at + 1];
  // At the terminal's last column the cursor stays put or wraps, by terminal.
  if (x >= columns)
    penX = 0;
  else
    ++penX;
}

void clearTerminal() {
  emit("\x1b[?7l\x1b[0m\x1b[H\x1b[2J");  // autowrap off: the last cell never scrolls
  penX = penY = 1;
  penAttr = -1;
  shownCursorHidden = -1;
  shownCursorStyle = -1;
}

bool cellChanged(int at) { return shown[at] != videoMemory[at] || shown[at + 1] != videoMemory[at + 1]; }

void drawCells() {
  for (int y = 1; y <= visibleRows(); ++y)
    for (int x = 1; x <= visibleColumns(); ++x)
      if (redrawAll || cellChanged(videoOffset(x, y))) drawCell(x, y);
  redrawAll = false;
}

// A start scan line high in the cell is the PC's underline cursor; lower
// start lines give a block.
int cursorStyle(uint16_t shape) { return ((shape >> 8) & 0x1F) >= 5 ? 3 : 1; }

void drawCursor() {
  const ConsoleCursor cursor = conCursorOnScreen();
  const bool hidden = (cursor.shape & 0x2000) || cursor.x > visibleColumns() || cursor.y > visibleRows();
  if (!hidden) {
    moveTo(cursor.x, cursor.y);
    const int style = cursorStyle(cursor.shape);
    if (style != shownCursorStyle) {
      emitf("\x1b[%d q", style);
      shownCursorStyle = style;
      cursorStyleSent = true;
    }
  }
  if (hidden != shownCursorHidden) {
    emit(hidden ? "\x1b[?25l" : "\x1b[?25h");
    shownCursorHidden = hidden;
  }
}

// A cell shows something when it holds a glyph or a background colour.
bool rowShowsSomething(int y) {
  for (int x = 1; x <= visibleColumns(); ++x) {
    const int at = videoOffset(x, y);
    if ((videoMemory[at] != ' ' && videoMemory[at] != 0) || (videoMemory[at + 1] & 0x70) != 0) return true;
  }
  return false;
}

// At the end the shell's prompt comes on the row under the last one that
// shows something, so nothing scrolls; only a screen that uses its last row
// needs a line feed there.
void leaveCursorBelowText() {
  int last = visibleRows();
  while (last > 0 && !rowShowsSomething(last)) --last;
  if (last < visibleRows())
    emitf("\x1b[%d;1H", last + 1);
  else
    emitf("\x1b[%d;1H\r\n", last);
}

}  // namespace

void rendererAttach(const RendererSink& newSink) {
  sink = newSink;
  attached = true;
  readSize();
  redrawAll = true;
  cursorStyleSent = false;
}

void rendererDetach() {
  attached = false;
  outLength = 0;
}

void rendererNoteResize() { resizePending = 1; }

void rendererInvalidate() { redrawAll = true; }

void rendererRingBell() {
  if (bellsPending < kMostBellsPerFlush) ++bellsPending;
}

void rendererFlush() {
  if (!attached) return;
  if (resizePending) {
    resizePending = 0;
    readSize();
    redrawAll = true;
  }
  if (redrawAll) clearTerminal();
  for (; bellsPending > 0; --bellsPending) emit("\a");
  drawCells();
  drawCursor();
  sendOut();
}

void rendererRelease(CursorAfterRelease where) {
  if (!attached) return;
  emit("\x1b[0m\x1b[?7h\x1b[?25h");
  if (cursorStyleSent) emit("\x1b[0 q");
  if (where == CursorAfterRelease::BelowScreen) {
    leaveCursorBelowText();
  } else {
    const ConsoleCursor cursor = conCursorOnScreen();
    emitf("\x1b[%d;%dH", cursor.y, cursor.x);
  }
  sendOut();
  redrawAll = true;
  cursorStyleSent = false;
  penX = penY = 0;
  penAttr = -1;
}
