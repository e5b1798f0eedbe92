// Time of day, date and BIOS ticks from the system clock (or the virtual
// clock), real waits, and the random-number generator.
#include "host/clock.h"

#include <cerrno>
#include <ctime>

#include "host/host_internal.h"
#include "host/machine.h"
#include "host/ports.h"
#include "host/renderer.h"
#include "host/virtual_pc.h"

namespace {

constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;
// The PC timer: 1193182 Hz divided by 65536 per tick.
constexpr int64_t kTimerHz = 1193182;
constexpr int64_t kTimerDivisor = 65536;

struct LocalNow {
  CalendarDate date;
  int64_t msOfDay;
};

LocalNow realLocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  LocalNow result;
  result.date = {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                 static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_wday)};
  result.msOfDay = ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + now.tv_nsec / 1000000;
  return result;
}

LocalNow localNow() {
  if (!hostIsVirtual()) return realLocalNow();
  VirtualMoment moment = virtualPcNow();
  return {moment.date, moment.msOfDay};
}

// Milliseconds since midnight for the tick count: on the real host the time
// of day at the first read carried on by the monotonic clock.
int64_t tickMsOfDay() {
  if (hostIsVirtual()) return virtualPcNow().msOfDay;
  static int64_t baseMsOfDay = -1;
  static int64_t baseMonotonic = 0;
  if (baseMsOfDay < 0) {
    baseMsOfDay = realLocalNow().msOfDay;
    baseMonotonic = realMilliseconds();
  }
  return (baseMsOfDay + realMilliseconds() - baseMonotonic) % kMsPerDay;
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

void realSleep(uint32_t ms) {
  int64_t deadline = realMilliseconds() + ms;
  for (;;) {
    int64_t left = deadline - realMilliseconds();
    if (left <= 0) return;
    timespec wait{static_cast<time_t>(left / 1000), static_cast<long>((left % 1000) * 1000000)};
    if (nanosleep(&wait, nullptr) != 0 && errno == EINTR && signalPending()) return;
  }
}

}  // namespace

int64_t realMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

namespace {

// Milliseconds until the first tick after the given moment of the day.
int64_t msToNextTick(int64_t msOfDay) {
  int64_t nextTick = msOfDay * kTimerHz / (kTimerDivisor * 1000) + 1;
  int64_t nextTickMs = (nextTick * kTimerDivisor * 1000 + kTimerHz - 1) / kTimerHz;
  return nextTickMs - msOfDay;
}

}  // namespace

TimeOfDay clockTime() {
  deliverInterrupts();
  if (!hostIsVirtual()) hostIdleWakeBy(realMilliseconds() + 1000 - realLocalNow().msOfDay % 1000);
  hostIdlePoll();
  int64_t ms = localNow().msOfDay;
  return {static_cast<uint16_t>(ms / 3600000), static_cast<uint16_t>(ms / 60000 % 60),
          static_cast<uint16_t>(ms / 1000 % 60), static_cast<uint16_t>(ms / 10 % 100)};
}

CalendarDate clockDate() {
  deliverInterrupts();
  hostIdlePoll();
  return localNow().date;
}

uint16_t clockTicks() {
  deliverInterrupts();
  if (!hostIsVirtual()) hostIdleWakeBy(realMilliseconds() + msToNextTick(tickMsOfDay()));
  hostIdlePoll();
  return static_cast<uint16_t>(tickMsOfDay() * kTimerHz / (kTimerDivisor * 1000));
}

void sleepMs(uint32_t ms) {
  deliverInterrupts();
  if (hostIsVirtual()) {
    virtualPcAdvance(ms);
  } else {
    rendererFlush();
    realSleep(ms);
    hostActivity();  // the wait is over: what follows is work
  }
  deliverInterrupts();
}

void randomize() {
  deliverInterrupts();
  uint64_t seed;
  if (hostIsVirtual()) {
    VirtualMoment moment = virtualPcNow();
    seed = static_cast<uint64_t>(moment.msOfDay) ^ (static_cast<uint64_t>(moment.date.day) << 32);
  } else {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    seed = static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
  }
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
