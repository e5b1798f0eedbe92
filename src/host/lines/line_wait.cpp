/*
 * Splits a wait into poll() calls: a time-out of 250 ms gives slices of 100, 100 and 50.
 */
#include <errno.h>
#include <poll.h>

#include <algorithm>

#include "host/lines/line_kinds.h"
#include "host/pc/ports.h"

bool waitForDescriptor(int fd, short events, int timeoutMs) {
  constexpr int kSliceMs = 100;
  int waited = 0;
  for (;;) {
    pollfd p{fd, events, 0};
    int slice = timeoutMs < 0 ? kSliceMs : std::min(kSliceMs, timeoutMs - waited);
    int r = poll(&p, 1, slice);
    // An error or hang-up without a wanted event returns false.
    if (r > 0) return (p.revents & events) != 0;
    if (r < 0 && errno != EINTR) return false;
    deliverInterrupts();  // a termination signal ends the program here
    waited += slice;
    if (timeoutMs >= 0 && waited >= timeoutMs) return false;
  }
}
