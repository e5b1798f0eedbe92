#pragma once
// The watchdogs of a wait for a key: loss of carrier, the time limit and the
// inactivity limit of three periods of more than 60 seconds each. Each ends
// the program with its message; the status bar is redrawn at the end of
// every period. Every wait of the door, for a key or not, tests the carrier
// on each pass.

#include <cstdint>

struct KeyWatch {
  int32_t periodStart = 0;  // seconds since midnight
  int idlePeriods = 0;
};

// Begins a new wait: a new period and an idle count of 0.
void keyWatchStart(KeyWatch& watch);
// The carrier, as a loop tests it besides what it waits for: read with
// interrupts off, the read is no poll of its own, so the host does not go
// idle on it and the loop's own waits (the clock's next change, a key)
// keep their timing.
bool carrierPresent();
// On a remote call without carrier, ends the program: the test as a wait
// begins, and in a loop that has no other wait.
void keyWatchCarrier();
// The same within a loop that waits for something else, on every pass:
// through carrierPresent, so the loop's waits keep their timing.
void keyWatchCarrierInPass();
// Sleeps ms with the carrier tested all the while, so that a caller who
// hangs up during a pause ends the program at once.
void keyWatchSleep(uint32_t ms);
// One pass of a wait: ends the period when more than 60 seconds have passed
// (across midnight too) and the program at the third; ends it when the
// caller's time is used up.
void keyWatchCheck(KeyWatch& watch);
