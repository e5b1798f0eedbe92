#pragma once
// Time of day, date, BIOS ticks, waits and the random-number generator.

#include <cstdint>

struct TimeOfDay {
  uint16_t hour, minute, second, hundredths;
};
struct CalendarDate {
  uint16_t year, month, day, weekday;  // weekday 0 = Sunday
};

TimeOfDay clockTime();
// A wait whose clock reads matter only at a deadline (a watchdog's) names
// it as a second of the day: until the program works again, its reads of
// the time of day let an idle door sleep until that second begins rather
// than wake every second. A second already past names nothing.
void clockQuietUntil(int32_t secondOfDay);
// Every second matters again.
void clockQuietEnds();
CalendarDate clockDate();
// Low 16 bits of the BIOS tick count (about 18.2 a second); wraps.
uint16_t clockTicks();
void sleepMs(uint32_t ms);
// As sleepMs, in steps of at most 100 ms with watch called before each, for
// a wait that must notice something while it sleeps; watch may end the
// program. The wait ends when sleepMs(ms) would.
void sleepMsWatched(uint32_t ms, void (*watch)());

// Seeds the generator from the clock.
void randomize();
// A number uniform over 0 .. n-1 (0 when n is 0).
uint16_t randomBelow(uint16_t n);

// Forgets the tick count's base (a fresh machine).
void clockReset();
