#include "host/keyboard.h"

#include "host/machine.h"
#include "host/ports.h"

namespace {

// Holds PC key codes; an extended key takes two entries.
constexpr int kBufferSize = 64;
char buffer[kBufferSize];
int head = 0;
int count = 0;

bool keyWaiting() { return count > 0; }

}  // namespace

void kbdQueuePush(char code) {
  if (count == kBufferSize) return;  // a full PC buffer drops the key too
  buffer[(head + count) % kBufferSize] = code;
  ++count;
}

bool kbdPressed() {
  deliverInterrupts();
  if (keyWaiting()) return true;
  hostIdlePoll();
  return keyWaiting();
}

char kbdRead() {
  while (!kbdPressed()) {
  }
  const char code = buffer[head];
  head = (head + 1) % kBufferSize;
  --count;
  return code;
}
