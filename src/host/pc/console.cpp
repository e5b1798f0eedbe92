/*
 * Text output is drawn by storing character and attribute byte pairs straight into videoMemory,
 * inside a window that bounds wrapping, scrolling and clearing. The cursor is held in screen
 * coordinates, and the public calls convert to and from window positions. Calls that draw or move
 * the cursor go through beginDrawing first, while queries only deliver interrupts. conReadLine
 * builds on kbdRead and echoes through the same writing path.
 */
#include "host/pc/console.h"

#include "base/keys.h"
#include "host/pc/backend.h"
#include "host/pc/keyboard.h"
#include "host/pc/ports.h"
#include "host/pc/program_waits.h"
#include "host/pc/video.h"

uint8_t conAttr = 7;

namespace {

ConsoleWindow window = {1, 1, kScreenColumns, kScreenRows};
int cursorX = 1;  // screen column and row, always inside the window
int cursorY = 1;
int beeps = 0;
uint16_t cursorShape = 0x0607;

// Blanks take conAttr too, so clearing or scrolling fills with the colours current at that moment.
void putCell(int x, int y, uint8_t ch) {
  const int at = videoOffset(x, y);
  videoMemory[at] = ch;
  videoMemory[at + 1] = conAttr;
}

void blankRow(int y) {
  for (int x = window.x1; x <= window.x2; ++x) putCell(x, y, ' ');
}

// Rows are copied from the top down, so each is read before it is overwritten. Cells outside the
// window's columns stay as they are.
void scrollWindowUp() {
  const int width = (window.x2 - window.x1 + 1) * 2;
  for (int y = window.y1; y < window.y2; ++y) {
    uint8_t* to = &videoMemory[videoOffset(window.x1, y)];
    const uint8_t* from = &videoMemory[videoOffset(window.x1, y + 1)];
    for (int i = 0; i < width; ++i) to[i] = from[i];
  }
  blankRow(window.y2);
}

void lineFeed() {
  if (cursorY < window.y2)
    ++cursorY;
  else
    scrollWindowUp();
}

void putChar(uint8_t c) {
  switch (c) {
    case ctrl::kBell:
      ++beeps;
      backend().ringBell();
      return;
    case ctrl::kBackspace:
      if (cursorX > window.x1) --cursorX;
      return;
    case ctrl::kReturn:
      cursorX = window.x1;
      return;
    case ctrl::kLineFeed:
      lineFeed();
      return;
    default:
      putCell(cursorX, cursorY, c);
      // The wrap happens at once, not at the next character: in a full-screen window, a character
      // in column 80 moves the cursor to column 1 of the next row, and one in the bottom right
      // cell scrolls.
      if (++cursorX > window.x2) {
        cursorX = window.x1;
        lineFeed();
      }
  }
}

bool onScreen(int x, int y) { return x >= 1 && x <= kScreenColumns && y >= 1 && y <= kScreenRows; }

// Drawing is work, not waiting: it ends the host's idle state, so a screen
// drawn after a wait never stalls in an idle block.
void beginDrawing() {
  deliverInterrupts();
  programWorked();
}

}  // namespace

void conWindow(int x1, int y1, int x2, int y2) {
  beginDrawing();
  // A bad rectangle is ignored whole, keeping the old window and cursor.
  if (x1 > x2 || y1 > y2 || !onScreen(x1, y1) || !onScreen(x2, y2)) return;
  window = {x1, y1, x2, y2};
  cursorX = x1;
  cursorY = y1;
}

ConsoleWindow conCurrentWindow() {
  deliverInterrupts();
  return window;
}

void conClear() {
  beginDrawing();
  for (int y = window.y1; y <= window.y2; ++y) blankRow(y);
  cursorX = window.x1;
  cursorY = window.y1;
}

void conClearEol() {
  beginDrawing();
  for (int x = cursorX; x <= window.x2; ++x) putCell(x, cursorY, ' ');
}

void conGotoXY(int x, int y) {
  beginDrawing();
  const int screenX = window.x1 + x - 1;
  const int screenY = window.y1 + y - 1;
  // A target outside the window is ignored, not clamped, which keeps the cursor inside. With x1 =
  // 11, x = 5 gives screen column 15.
  if (x < 1 || y < 1 || screenX > window.x2 || screenY > window.y2) return;
  cursorX = screenX;
  cursorY = screenY;
}

int conWhereX() {
  deliverInterrupts();
  return cursorX - window.x1 + 1;
}

int conWhereY() {
  deliverInterrupts();
  return cursorY - window.y1 + 1;
}

void conWrite(const Str255& text) {
  beginDrawing();
  for (int i = 0; i < text.length(); ++i) putChar(text.byteAt(i));
}

void conWriteChar(char c) {
  beginDrawing();
  putChar(static_cast<uint8_t>(c));
}

Str255 conReadLine() {
  Str255 line;
  for (;;) {
    const char key = kbdRead();
    if (key == 0) {
      kbdRead();  // the scan code of an extended key
    } else if (key == '\r') {
      break;
    } else if (key == '\b') {
      if (!line.empty()) {
        line.truncate(line.length() - 1);
        conWrite("\b \b");
      }
    } else if (static_cast<uint8_t>(key) >= 0x20 && line.length() < Str255::kCapacity) {
      // At capacity a key is neither stored nor echoed, so Enter and backspace still work.
      line.append(key);
      conWriteChar(key);
    }
  }
  conWrite("\r\n");
  return line;
}

int conBeepCount() {
  deliverInterrupts();
  return beeps;
}

uint16_t conCursorShape() {
  deliverInterrupts();
  return cursorShape;
}

void conSetCursorShape(uint16_t shape) {
  deliverInterrupts();
  cursorShape = shape;
}

ConsoleCursor conCursorOnScreen() { return {cursorX, cursorY, cursorShape}; }
