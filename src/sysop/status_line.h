#pragma once
// The sysop status bar on rows 24-25 and the caller's time.

#include <cstdint>

extern bool statusBarOn;
extern uint8_t statusPage;
extern uint16_t savedCursorShape;

void statusLine(bool redraw);
// Whole seconds since midnight by the clock; hundredths are dropped.
int32_t secondsOfDay();
// Seconds from a time of day (as secondsOfDay gives it) to now, counted on
// across one midnight.
int32_t secondsSince(int32_t start);
int16_t minutesUsed();
int16_t minutesLeft();
void hideCursor();
void showCursor();
