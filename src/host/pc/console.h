#pragma once
// The local text console over video memory: a window, a cursor and the
// current attribute. Positions are 1-based and relative to the window.

#include <cstdint>

#include "base/str255.h"

// Current attribute: every character written locally takes it.
extern uint8_t conAttr;

struct ConsoleWindow {
  int x1, y1, x2, y2;  // screen columns and rows, inclusive
};

void conWindow(int x1, int y1, int x2, int y2);
ConsoleWindow conCurrentWindow();
void conClear();
void conClearEol();
void conGotoXY(int x, int y);
int conWhereX();
int conWhereY();
void conWrite(const Str255& text);
void conWriteChar(char c);

// Reads one line from the local keyboard with echo, ending at Enter; BS
// erases the last character.
Str255 conReadLine();

// Number of BELs written to the local console so far (each beeps).
int conBeepCount();

// Cursor shape as the BIOS keeps it: start scan line in the high byte, end
// scan line in the low byte; bit 5 of the start line hides the cursor.
uint16_t conCursorShape();
void conSetCursorShape(uint16_t shape);

// The cursor's screen column and row and its shape, for the renderer and
// the tests. Not a PC service: it delivers no interrupts.
struct ConsoleCursor {
  int x, y;
  uint16_t shape;
};
ConsoleCursor conCursorOnScreen();
