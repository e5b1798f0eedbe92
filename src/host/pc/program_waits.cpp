/*
 * Devices report empty polls and work here, and both are passed on to the backend. A second empty
 * poll in a row first runs the registered flushes.
 */
#include "host/pc/program_waits.h"

#include "host/pc/backend.h"
#include "host/pc/clock.h"

namespace {

constexpr int kMaxFlushes = 4;
void (*flushes[kMaxFlushes])() = {};
int flushCount = 0;
bool lastPollFoundNothing = false;

}  // namespace

void pollFoundNothing() {
  if (lastPollFoundNothing) programWaits();
  lastPollFoundNothing = true;
  backend().idlePoll();
}

void programWorked() {
  lastPollFoundNothing = false;
  clockQuietEnds();
  backend().activity();
}

void programWaits() {
  for (int i = 0; i < flushCount; ++i) flushes[i]();
}

void addWaitFlush(void (*flush)()) {
  // Each connected port registers the same function, which must take one slot.
  for (int i = 0; i < flushCount; ++i)
    if (flushes[i] == flush) return;
  if (flushCount < kMaxFlushes) flushes[flushCount++] = flush;
}
