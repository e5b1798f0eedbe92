// PROVISIONAL: stands in until the status bar lands.
#include "sysop/status_line.h"

bool statusBarOn = true;
uint8_t statusPage = 0;
uint16_t savedCursorShape = 0xFFFF;
void statusLine(bool) {}
int16_t minutesUsed() { return 0; }
int16_t minutesLeft() { return 60; }
void hideCursor() {}
void showCursor() {}
