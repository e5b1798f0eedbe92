// The program waits by polling, as on DOS. Once a run of polls has found
// nothing new (at least 256 polls over at least a millisecond: a one-off read
// after some work is no wait), each further idle poll blocks in poll() on the wake
// descriptors, returning at once when a key or a line byte arrives (or a
// signal). A clock read names the moment its value next changes (the next
// second, the next BIOS tick), and the wait lasts until the earliest such
// moment, so a clock-driven loop still sees every change while a waiting door
// wakes only a few times a second. Any activity ends the idle state.
#include <poll.h>

#include "host/host_internal.h"
#include "host/machine.h"
#include "host/options.h"
#include "host/renderer.h"
#include "host/virtual_pc.h"

namespace {

constexpr int kMaxWakeDescriptors = 8;
constexpr int kPollsBeforeIdle = 256;
constexpr int64_t kMsBeforeIdle = 1;
constexpr int64_t kLongestIdleWaitMs = 1000;
constexpr int64_t kVirtualPollStepMs = 1;

int wakeDescriptors[kMaxWakeDescriptors];
int wakeCount = 0;
int quietPolls = 0;
int64_t quietSinceMs = -1;
bool idle = false;
int64_t wakeByMs = -1;  // earliest moment a poller's value changes; -1: none named
int64_t idleWaits = 0;

void blockBriefly() {
  rendererFlush();
  int64_t waitMs = kLongestIdleWaitMs;
  if (wakeByMs >= 0) {
    int64_t untilChange = wakeByMs - realMilliseconds();
    waitMs = untilChange < 0 ? 0 : (untilChange < waitMs ? untilChange : waitMs);
  }
  wakeByMs = -1;
  pollfd fds[kMaxWakeDescriptors];
  for (int i = 0; i < wakeCount; ++i) fds[i] = {wakeDescriptors[i], POLLIN, 0};
  poll(fds, static_cast<nfds_t>(wakeCount), static_cast<int>(waitMs));
  ++idleWaits;
}

}  // namespace

void hostIdlePoll() {
  if (hostIsVirtual()) {
    virtualPcAdvance(kVirtualPollStepMs);
    return;
  }
  if (!idle) {
    if (quietSinceMs < 0) quietSinceMs = realMilliseconds();
    ++quietPolls;
    if (quietPolls < kPollsBeforeIdle || realMilliseconds() - quietSinceMs < kMsBeforeIdle) return;
    idle = true;
  }
  if (!signalPending()) blockBriefly();
}

int64_t hostIdleWaits() { return idleWaits; }

void hostIdleWakeBy(int64_t realMs) {
  if (wakeByMs < 0 || realMs < wakeByMs) wakeByMs = realMs;
}

void hostActivity() {
  idle = false;
  quietPolls = 0;
  quietSinceMs = -1;
}

void addWakeDescriptor(int fd) {
  for (int i = 0; i < wakeCount; ++i)
    if (wakeDescriptors[i] == fd) return;
  if (fd >= 0 && wakeCount < kMaxWakeDescriptors) wakeDescriptors[wakeCount++] = fd;
}

void removeWakeDescriptor(int fd) {
  for (int i = 0; i < wakeCount; ++i) {
    if (wakeDescriptors[i] == fd) {
      wakeDescriptors[i] = wakeDescriptors[--wakeCount];
      return;
    }
  }
}
