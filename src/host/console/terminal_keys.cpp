#include "host/console/terminal_keys.h"

#include <unistd.h>

#include <cerrno>

#include "base/monotonic_clock.h"
#include "host/console/key_decoder.h"
#include "host/console/key_terminfo.h"
#include "host/console/renderer.h"
#include "host/console/terminal.h"
#include "host/pc/backend.h"
#include "host/pc/keyboard.h"

namespace {

constinit KeyDecoder decoder;  // no start-up code writes its page
int decoderFd = -1;  // the terminal whose sequences the decoder knows

// Drawing waits at most this long while the program polls the keyboard.
constexpr int64_t kFlushIntervalMs = 15;
int64_t lastFlushMs = 0;

// Both codes of an extended key go in, or neither.
void pushKeys(const KeyCodes& keys) {
  if (kbdQueueRoom() < keys.count) return;
  for (int i = 0; i < keys.count; ++i) kbdQueuePush(keys.code[i]);
}

void prepareDecoder(int fd) {
  if (fd == decoderFd) return;
  decoder = KeyDecoder();
  addTerminfoSequences(decoder, fd);
  decoder.addCommonSequences();
  decoderFd = fd;
}

}  // namespace

void terminalReadKeys() {
  const int fd = terminalInputFd();
  if (fd < 0) return;
  prepareDecoder(fd);
  const int64_t now = monotonicMs();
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
  if (n > 0) backend().activity();
  pushKeys(decoder.tick(now));
}
