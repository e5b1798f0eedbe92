#pragma once
// The real machine under the emulated PC: the system clock, waits that
// block in poll() once the program's polling loop has gone idle, the
// sysop's terminal, and the end of the process.

#include <cstdint>

// Makes the real machine the PC's backend.
void installRealBackend();

// How many idle waits the host has blocked in so far (for tests).
int64_t hostIdleWaits();
