// Any bytes from the sysop's terminal, with any pauses between them: every
// step yields whole PC keys, so an extended key's 0 is always followed by
// its scan code and a reader of the keyboard buffer never takes a following
// key for a scan code.
//
// Input: pairs of bytes; the first of a pair is the byte fed, the second the
// milliseconds that pass before it (its low 7 bits) and whether the
// decoder's time-out check runs before it (bit 7).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/console/key_decoder.h"

namespace {

void checkWholeKeys(const KeyCodes& keys) {
  if (keys.count < 0 || keys.count > static_cast<int>(sizeof keys.code)) std::abort();
  for (int i = 0; i < keys.count; ++i) {
    if (keys.code[i] != 0) continue;
    if (i + 1 >= keys.count) std::abort();  // a 0 without its scan code
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KeyDecoder prototype = [] {
    KeyDecoder d;
    d.addCommonSequences();
    return d;
  }();
  KeyDecoder decoder = prototype;
  int64_t now = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    now += data[i + 1] & 0x7F;
    if (data[i + 1] & 0x80) checkWholeKeys(decoder.tick(now));
    checkWholeKeys(decoder.feed(data[i], now));
  }
  checkWholeKeys(decoder.tick(now + kEscapeTimeoutMs));
  return 0;
}
