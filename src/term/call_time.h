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
// The seconds of the call at a second of the day, without a clock read.
int32_t callSecondsAt(int32_t secondOfDay);
int16_t minutesLeft();
