// The program waits by polling, as on DOS. Once a run of polls has found
// nothing new, each further idle poll blocks in poll() on the wake
// descriptors, returning at once when a key or a line byte arrives (or a
// signal). The wait grows from 2 to 10 ms while the quiet lasts, so a long
// wait costs next to no CPU while clock-driven loops still run every few
// milliseconds, and a loop of up to five polls still sees every BIOS tick
// (55 ms). Any activity ends the idle state.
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
constexpr int kFirstIdleWaitMs = 2;
constexpr int kLongestIdleWaitMs = 10;
constexpr int64_t kVirtualPollStepMs = 1;

int wakeDescriptors[kMaxWakeDescriptors];
int wakeCount = 0;
int quietPolls = 0;
int64_t quietSinceMs = -1;
bool idle = false;
int idleWaitMs = kFirstIdleWaitMs;

void blockBriefly() {
  rendererFlush();
  pollfd fds[kMaxWakeDescriptors];
  for (int i = 0; i < wakeCount; ++i) fds[i] = {wakeDescriptors[i], POLLIN, 0};
  poll(fds, static_cast<nfds_t>(wakeCount), idleWaitMs);
  idleWaitMs = idleWaitMs * 2 < kLongestIdleWaitMs ? idleWaitMs * 2 : kLongestIdleWaitMs;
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
    if (quietPolls < kPollsBeforeIdle && realMilliseconds() - quietSinceMs < kMsBeforeIdle) return;
    idle = true;
    idleWaitMs = kFirstIdleWaitMs;
  }
  if (!signalPending()) blockBriefly();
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
