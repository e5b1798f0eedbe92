// The program waits by polling, as on DOS. Once a run of 256 polls has found
// nothing new (a one-off read after some work is no wait), each further idle
// poll blocks in poll() on the sysop's terminal and the lines, returning at
// once when a key or a line byte arrives (or a signal). The run is counted,
// not timed: a door that spun on for a set time before blocking would hold a
// core that a waking door or its caller needs, and they would wait out a
// scheduler slice. A clock read names the moment its value next changes
// (the next second, the next BIOS tick, or a watchdog's deadline that the
// program named), and the wait lasts until the earliest such moment, which
// holds until it has passed; so a clock-driven loop still sees every change
// while a door waiting for a key wakes only when something is due. A wait
// with no moment named, or on a line whose modem lines are polled, lasts at
// most a second. Any activity ends the idle
// state. Before it blocks, the lines send what the program wrote; a line
// whose caller cannot take it all yet ends the wait when it can take more.
#include "host/real_backend.h"

#include <malloc.h>
#include <poll.h>
#include <syslog.h>

#include <cstdlib>
#include <ctime>

#include "base/monotonic_clock.h"
#include "host/console/renderer.h"
#include "host/console/terminal.h"
#include "host/console/terminal_keys.h"
#include "host/dos/signals.h"
#include "host/pc/backend.h"
#include "host/pc/program_waits.h"
#include "host/pc/serial_ports.h"

namespace {

constexpr int kMaxWakeDescriptors = 9;  // the terminal, and four lines each way
constexpr int kPollsBeforeIdle = 256;
constexpr int64_t kLongestUnnamedWaitMs = 1000;  // when no poller named its next change

int64_t idleWaits = 0;

class RealBackend : public Backend {
 public:
  // The broken-down time is worked out once a second: the clock is read
  // on every poll, and the calendar and zone only change on a second.
  LocalTime localTime() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != localSecond_) {
      tm local{};
      localtime_r(&now.tv_sec, &local);
      localSecond_ = now.tv_sec;
      localDate_ = {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                    static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_wday)};
      secondOfDayMs_ = ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000;
    }
    return {localDate_, secondOfDayMs_ + now.tv_nsec / 1000000};
  }

  int64_t milliseconds() override { return monotonicMs(); }

  uint64_t randomSeed() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
  }

  void sleep(uint32_t ms) override {
    rendererFlush();
    const int64_t deadline = monotonicMs() + ms;
    for (;;) {
      const int64_t left = deadline - monotonicMs();
      if (left <= 0 || signalPending()) break;
      pollUnlessSignalled(nullptr, 0, left);
    }
    activity();  // the wait is over: what follows is work
  }

  void idlePoll() override {
    if (!idle_) {
      if (++quietPolls_ < kPollsBeforeIdle) return;
      idle_ = true;
    }
    blockBriefly();
  }

  void wakeBy(int64_t ms) override {
    if (wakeByMs_ < 0 || ms < wakeByMs_) wakeByMs_ = ms;
  }

  void activity() override {
    idle_ = false;
    quietPolls_ = 0;
  }

  void readKeys() override { terminalReadKeys(); }
  void showScreen() override { rendererFlush(); }
  void ringBell() override { rendererRingBell(); }
  bool consoleIsTerminal() override { return terminalInUse(); }
  void suspendConsole() override { terminalSuspend(); }
  void resumeConsole() override { terminalResume(); }
  // "journalctl -t parrotone" shows these.
  void systemLog(const std::string& text) override {
    openlog("parrotone", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s", text.c_str());
  }
  void takeSignals() override { endOnTerminationSignal(); }

  [[noreturn]] void end(int code) override {
    rendererFlush();
    terminalRestore();
    serialPortsStop();
    std::exit(code);
  }

 private:
  void blockBriefly() {
    rendererFlush();
    programWaits();
    if (!startupMemoryReturned_) {
      // What starting freed (directory scans, the zone file, the options)
      // goes back to the system, so that an idle door holds only what it uses.
      malloc_trim(0);
      startupMemoryReturned_ = true;
    }
    int64_t waitMs = kLongestUnnamedWaitMs;
    if (wakeByMs_ >= 0) {
      const int64_t untilChange = wakeByMs_ - monotonicMs();
      waitMs = untilChange < 0 ? 0 : untilChange;
    }
    pollfd fds[kMaxWakeDescriptors];
    int count = 0;
    addWake(fds, count, terminalInputFd(), POLLIN);
    for (int port = 1; port <= 4; ++port) {
      if (const Line* line = serialPortLine(port)) {
        addWake(fds, count, line->wakeDescriptor(), POLLIN);
        addWake(fds, count, line->sendWakeDescriptor(), POLLOUT);
        if (line->modemLinesPolled() && waitMs > kLongestUnnamedWaitMs) waitMs = kLongestUnnamedWaitMs;
      }
    }
    pollUnlessSignalled(fds, count, waitMs);
    if (wakeByMs_ >= 0 && wakeByMs_ <= monotonicMs()) {
      wakeByMs_ = -1;
      activity();  // the program sees what changed at the moment before it waits again
    }  // a moment still ahead holds for the next wait
    ++idleWaits;
  }

  static void addWake(pollfd* fds, int& count, int fd, short events) {
    if (fd < 0) return;
    for (int i = 0; i < count; ++i) {
      if (fds[i].fd == fd) {
        fds[i].events |= events;
        return;
      }
    }
    fds[count++] = {fd, events, 0};
  }

  time_t localSecond_ = -1;
  CalendarDate localDate_{};
  int64_t secondOfDayMs_ = 0;
  int quietPolls_ = 0;
  bool idle_ = false;
  bool startupMemoryReturned_ = false;
  int64_t wakeByMs_ = -1;  // earliest moment a poller's value changes; -1: none named
};

RealBackend realBackend;

}  // namespace

void installRealBackend() {
  // The zone is read through a 4 kB stdio buffer. Read here, before the
  // door allocates, that space is reused; read at the first clock reading,
  // the buffer is freed under the zone's name, which stays, and the heap
  // keeps pages it does not use.
  tzset();
  installBackend(realBackend);
}

int64_t hostIdleWaits() { return idleWaits; }
