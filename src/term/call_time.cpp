/*
 * Derives call time from the wall clock alone. A second of the day below the start is taken to lie
 * past midnight, so spans of a day or more lose their whole days.
 */
#include "term/call_time.h"

#include "base/door_info.h"
#include "host/pc/clock.h"

namespace {
constexpr int32_t kSecondsPerDay = 86400;
}  // namespace

int32_t secondsOfDay() {
  TimeOfDay now = clockTime();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

int32_t secondsSince(int32_t start) {
  int32_t now = secondsOfDay();
  // Start 86390 and now 10 give 10 + 86400 - 86390 = 20.
  return now < start ? now + kSecondsPerDay - start : now - start;
}

int32_t callSecondsAt(int32_t secondOfDay) {
  const int32_t start = doorInfo.startHour * 3600 + doorInfo.startMinute * 60 + doorInfo.startSecond;
  return secondOfDay < start ? secondOfDay + kSecondsPerDay - start : secondOfDay - start;
}

int16_t minutesUsed() {
  int32_t start = doorInfo.startHour * 3600 + doorInfo.startMinute * 60 + doorInfo.startSecond;
  return static_cast<int16_t>(secondsSince(start) / 60);
}

int16_t minutesLeft() { return static_cast<int16_t>(doorInfo.minutesAllowed - minutesUsed()); }
