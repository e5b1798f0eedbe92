#pragma once
// The sysop status bar on rows 24-25 and the caller's time.

#include <cstdint>

extern bool statusBarOn;
extern uint8_t statusPage;
extern uint16_t savedCursorShape;

void statusLine(bool redraw);
void hideCursor();
void showCursor();
