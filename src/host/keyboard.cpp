#include "host/keyboard.h"

#include <unistd.h>

#include <cerrno>

#include "host/host_internal.h"
#include "host/key_decoder.h"
#include "host/key_terminfo.h"
#include "host/machine.h"
#include "host/ports.h"
#include "host/renderer.h"
#include "host/terminal.h"

namespace {

// Holds PC key codes; an extended key takes two entries.
constexpr int kBufferSize = 256;
char buffer[kBufferSize];
int head = 0;
int count = 0;

KeyDecoder decoder;
int decoderFd = -1;  // the terminal whose sequences the decoder knows

// Drawing waits at most this long while the program polls the keyboard.
constexpr int64_t kFlushIntervalMs = 15;
int64_t lastFlushMs = 0;

// Both codes of an extended key go in, or neither.
void pushKeys(const KeyCodes& keys) {
  if (count + keys.count > kBufferSize) return;
  for (int i = 0; i < keys.count; ++i) kbdQueuePush(keys.code[i]);
}

void prepareDecoder(int fd) {
  if (fd == decoderFd) return;
  decoder = KeyDecoder();
  addTerminfoSequences(decoder, fd);
  decoder.addCommonSequences();
  decoderFd = fd;
}

void readTerminal() {
  const int fd = terminalInputFd();
  if (fd < 0) return;
  prepareDecoder(fd);
  const int64_t now = realMilliseconds();
  if (now - lastFlushMs >= kFlushIntervalMs) {
    rendererFlush();
    lastFlushMs = now;
  }
  uint8_t bytes[64];
  const ssize_t n = read(fd, bytes, sizeof bytes);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    terminalLost();
    return;
  }
  for (ssize_t i = 0; i < n; ++i) pushKeys(decoder.feed(bytes[i], now));
  if (n > 0) hostActivity();
  pushKeys(decoder.tick(now));
}

bool keyWaiting() { return count > 0; }

}  // namespace

void kbdQueuePush(char code) {
  if (count == kBufferSize) return;  // a full PC buffer drops the key too
  buffer[(head + count) % kBufferSize] = code;
  ++count;
}

bool kbdPressed() {
  deliverInterrupts();
  readTerminal();
  if (keyWaiting()) return true;
  hostIdlePoll();
  readTerminal();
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
