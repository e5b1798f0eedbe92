// A door waiting for a key: polls the keyboard and the clock for ten
// seconds on the real host and prints the CPU time it used per wall second.
#include <sys/resource.h>
#include <time.h>

#include <cstdio>

#include "host/pc/clock.h"
#include "host/pc/keyboard.h"
#include "host/host_start.h"

namespace {

double seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

double wallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main() {
  char arg0[] = "idle_poll", arg1[] = "--console=none";
  char* argv[] = {arg0, arg1, nullptr};
  hostStart(2, argv);
  const double wallStart = wallSeconds(), cpuStart = cpuSeconds();
  long polls = 0;
  while (wallSeconds() - wallStart < 10.0) {
    kbdPressed();
    clockTime();
    ++polls;
  }
  const double wall = wallSeconds() - wallStart, cpu = cpuSeconds() - cpuStart;
  std::printf("idle poll: %ld polls in %.2f s, CPU %.4f s, CPU/wall %.5f (goal at most 0.005)\n", polls, wall, cpu,
              cpu / wall);
  return 0;
}
