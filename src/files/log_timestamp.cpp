/*
 * Builds the local time with strftime, then appends optional milliseconds and the UTC offset at
 * the running length n.
 */
#include "files/log_timestamp.h"

#include <time.h>

#include <cstdio>

std::string logTimestamp(bool milliseconds) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[48];
  size_t n = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  if (milliseconds) n += static_cast<size_t>(std::snprintf(text + n, sizeof text - n, ".%03ld", now.tv_nsec / 1000000));
  const long offset = local.tm_gmtoff / 60;
  // The sign is split off first: an offset of -210 minutes becomes 3 and 30, printed as "-03:30".
  const long hours = (offset < 0 ? -offset : offset) / 60, minutes = (offset < 0 ? -offset : offset) % 60;
  std::snprintf(text + n, sizeof text - n, "%c%02ld:%02ld", offset < 0 ? '-' : '+', hours, minutes);
  return text;
}
