#pragma once
// Which multitasking host the program runs under, found once at start.

#include <cstdint>

#include "base/str255.h"

extern uint16_t hostKind;     // 0 DOS, 1 Windows, 2 OS/2, 3 DesqView, 4 TopView
extern uint16_t hostVersion;  // major in the high byte, minor in the low byte
extern Str255 hostName;

void detectMultitasker();
void releaseTimeSlice();
