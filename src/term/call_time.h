#pragma once
// The caller's time: the clock's seconds of the day, and the minutes used
// and left of the call (from DoorInfo's start time and minutes allowed).

#include <cstdint>

// Whole seconds since midnight by the clock; hundredths are dropped.
int32_t secondsOfDay();
// Seconds from a time of day (as secondsOfDay gives it) to now, counted on
// across one midnight.
int32_t secondsSince(int32_t start);
int16_t minutesUsed();
int16_t minutesLeft();
