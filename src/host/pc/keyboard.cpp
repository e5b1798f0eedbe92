#include "host/pc/keyboard.h"

#include "host/pc/backend.h"
#include "host/pc/ports.h"
#include "host/pc/program_waits.h"

namespace {

// Holds PC key codes; an extended key takes two entries.
constexpr int kBufferSize = 256;
char buffer[kBufferSize];
int head = 0;
int count = 0;

bool keyWaiting() { return count > 0; }

}  // namespace

bool kbdQueuePush(char code) {
  if (count == kBufferSize) return false;  // a full PC buffer drops the key too
  buffer[(head + count) % kBufferSize] = code;
  ++count;
  return true;
}

int kbdQueueRoom() { return kBufferSize - count; }

// A keyboard poll is the program polling for input: what it wrote goes out.
bool kbdPressed() {
  deliverInterrupts();
  programWaits();
  backend().readKeys();
  if (keyWaiting()) return true;
  pollFoundNothing();
  backend().readKeys();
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

void kbdReset() { head = count = 0; }
