// Time of day, date and BIOS ticks from the backend's clock, waits, and the
// random-number generator.
#include "host/pc/clock.h"

#include "host/pc/backend.h"
#include "host/pc/ports.h"
#include "host/pc/program_waits.h"

namespace {

constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;
// The PC timer: 1193182 Hz divided by 65536 per tick.
constexpr int64_t kTimerHz = 1193182;
constexpr int64_t kTimerDivisor = 65536;
constexpr int64_t kWatchedStepMs = 100;

// The BIOS counts ticks from midnight. Its count is the time of day at the
// first read carried on by the monotonic clock, so that it never steps back
// when the wall clock is set.
int64_t tickBaseMsOfDay = -1;
int64_t tickBaseMs = 0;

int64_t quietUntilMs = -1;  // on the backend's clock, named by clockQuietUntil; -1: none

// The backend's milliseconds at the start of the next second of the day.
int64_t nextSecondMs() { return backend().milliseconds() + 1000 - backend().localTime().msOfDay % 1000; }

// The time of day of the backend's moment nowMs, on the ticks' clock.
int64_t tickMsOfDay(int64_t nowMs) {
  if (tickBaseMsOfDay < 0) {
    tickBaseMsOfDay = backend().localTime().msOfDay;
    tickBaseMs = nowMs;
  }
  return (tickBaseMsOfDay + nowMs - tickBaseMs) % kMsPerDay;
}

// xoshiro128**: small, fast, and uniform enough for a game.
uint32_t rngState[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x3C6EF372u};

uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

uint32_t nextRandom() {
  uint32_t result = rotl(rngState[1] * 5, 7) * 9;
  uint32_t t = rngState[1] << 9;
  rngState[2] ^= rngState[0];
  rngState[3] ^= rngState[1];
  rngState[1] ^= rngState[2];
  rngState[0] ^= rngState[3];
  rngState[2] ^= t;
  rngState[3] = rotl(rngState[3], 11);
  return result;
}

uint64_t splitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Milliseconds until the first tick after the given moment of the day.
int64_t msToNextTick(int64_t msOfDay) {
  int64_t nextTick = msOfDay * kTimerHz / (kTimerDivisor * 1000) + 1;
  int64_t nextTickMs = (nextTick * kTimerDivisor * 1000 + kTimerHz - 1) / kTimerHz;
  return nextTickMs - msOfDay;
}

}  // namespace

void clockQuietUntil(int32_t secondOfDay) {
  int64_t ahead = (secondOfDay * 1000LL - backend().localTime().msOfDay) % kMsPerDay;
  if (ahead < 0) ahead += kMsPerDay;
  quietUntilMs = ahead <= kMsPerDay / 2 ? backend().milliseconds() + ahead : -1;
}

void clockQuietEnds() { quietUntilMs = -1; }

TimeOfDay clockTime() {
  deliverInterrupts();
  const int64_t nextSecond = nextSecondMs();
  backend().wakeBy(quietUntilMs > nextSecond ? quietUntilMs : nextSecond);
  pollFoundNothing();
  int64_t ms = backend().localTime().msOfDay;
  return {static_cast<uint16_t>(ms / 3600000), static_cast<uint16_t>(ms / 60000 % 60),
          static_cast<uint16_t>(ms / 1000 % 60), static_cast<uint16_t>(ms / 10 % 100)};
}

CalendarDate clockDate() {
  deliverInterrupts();
  pollFoundNothing();
  return backend().localTime().date;
}

uint16_t clockTicks() {
  deliverInterrupts();
  const int64_t nowMs = backend().milliseconds();
  backend().wakeBy(nowMs + msToNextTick(tickMsOfDay(nowMs)));
  pollFoundNothing();  // may wait, so the count is read after it
  return static_cast<uint16_t>(tickMsOfDay(backend().milliseconds()) * kTimerHz / (kTimerDivisor * 1000));
}

void sleepMs(uint32_t ms) {
  deliverInterrupts();
  programWaits();
  backend().sleep(ms);
  deliverInterrupts();
}

void sleepMsWatched(uint32_t ms, void (*watch)()) {
  const int64_t deadline = backend().milliseconds() + ms;
  for (;;) {
    deliverInterrupts();
    if (backend().milliseconds() >= deadline) return;
    watch();
    const int64_t left = deadline - backend().milliseconds();
    if (left <= 0) return;
    programWaits();
    backend().sleep(static_cast<uint32_t>(left < kWatchedStepMs ? left : kWatchedStepMs));
  }
}

void randomize() {
  deliverInterrupts();
  uint64_t seed = backend().randomSeed();
  for (uint32_t& word : rngState) word = static_cast<uint32_t>(splitMix(seed));
}

// Rejection sampling: draws that fall in the incomplete last block of n are
// thrown away, so every result is equally likely.
uint16_t randomBelow(uint16_t n) {
  deliverInterrupts();
  if (n == 0) return 0;
  const uint32_t limit = UINT32_MAX - (UINT32_MAX % n + 1) % n;
  uint32_t draw;
  do draw = nextRandom();
  while (draw > limit);
  return static_cast<uint16_t>(draw % n);
}

void clockReset() {
  tickBaseMsOfDay = -1;
  quietUntilMs = -1;
}
