#pragma once
// How the emulated PC reaches the outside: real Linux devices, or the
// virtual PC that tests drive.

#include <cstdint>

// Parses and removes the host options, sets up the sysop console, the
// keyboard and the signal handling. Prints usage and exits on bad options
// or --help.
void hostStart(int argc, char** argv);

// After the exit procedure: shows the last screen, restores the sysop's
// terminal and ends the process (or the scenario) with the code.
[[noreturn]] void hostEnd(int code);

// Milliseconds since the host started, from the monotonic clock (or the
// virtual clock).
int64_t hostMilliseconds();

// Called by every polling service (keyboard, clock, device status): a poll
// that found nothing new lets the host block briefly once the program's
// loop has gone idle; any activity wakes it at once.
void hostIdlePoll();
// A clock poll names the monotonic moment its value next changes, so that an
// idle wait lasts no longer than that.
void hostIdleWakeBy(int64_t realMs);
void hostActivity();
// How many idle waits the host has blocked in so far (for tests).
int64_t hostIdleWaits();

bool hostIsVirtual();
