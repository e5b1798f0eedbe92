/*
 * Lets the sysop use DOS, then repaints the door's screen.
 */
#pragma once

#include <cstdint>

extern uint8_t shellScreen[4000];

void dosShell();
