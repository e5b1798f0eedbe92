#pragma once
// The sysop status bar on rows 24-25 and the caller's time.

#include <cstdint>

extern bool statusBarOn;
extern uint8_t statusPage;
extern uint16_t savedCursorShape;

void statusLine(bool redraw);
int16_t minutesUsed();
int16_t minutesLeft();
void hideCursor();
void showCursor();
