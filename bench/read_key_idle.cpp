// CPU that doorReadKey costs while it waits: a child process waits for a key
// on the real host for 10 seconds and is then stopped; its CPU time is read.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "base/door_info.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "host/host_start.h"
#include "term/key_input.h"

namespace {

constexpr int kWaitSeconds = 10;

[[noreturn]] void waitForKey() {
  char program[] = "read_key_idle";
  char console[] = "--console=none";
  char* argv[] = {program, console, nullptr};
  hostStart(2, argv);
  conWindow(1, 1, 80, 23);
  const TimeOfDay now = clockTime();
  doorInfo.startHour = now.hour;
  doorInfo.startMinute = now.minute;
  doorInfo.startSecond = now.second;
  doorReadKey();
  _exit(1);
}

}  // namespace

int main() {
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) waitForKey();
  sleep(kWaitSeconds);
  const bool stillWaiting = waitpid(child, nullptr, WNOHANG) == 0;
  kill(child, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!stillWaiting) {
    std::printf("doorReadKey ended before %d s; no figure\n", kWaitSeconds);
    return 1;
  }
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  std::printf("doorReadKey waiting %d s: %.3f s CPU, %.3f %% of a core (goal: at most 0.5 %%)\n", kWaitSeconds,
              cpu, 100.0 * cpu / kWaitSeconds);
  return 0;
}
