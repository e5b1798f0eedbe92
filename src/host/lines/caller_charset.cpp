/*
 * Translates single bytes between CP437 and UTF-8, keeping state between calls for an escape
 * sequence going out and a half-received character coming in.
 */
#include "host/lines/caller_charset.h"

#include "base/cp437_glyphs.h"
#include "base/keys.h"

int callerEncodeUtf8(uint8_t b, uint8_t* out) {
  if (b < 0x80) {
    out[0] = b;
    return 1;
  }
  return cp437ToUtf8(b, reinterpret_cast<char*>(out));
}

namespace {
constexpr char kClearAndHome[] = "\x1B[2J\x1B[H";

int copy(const char* text, uint8_t* out) {
  int n = 0;
  while (text[n] != '\0') {
    out[n] = static_cast<uint8_t>(text[n]);
    ++n;
  }
  return n;
}
}  // namespace

int CallerUtf8Encoder::encode(uint8_t b, uint8_t* out) {
  if (b == ctrl::kFormFeed && !inSequence_) return copy(kClearAndHome, out);
  // The '[' after ESC is no final byte although it is above 0x40: ESC [2J ends at J.
  if (b == ctrl::kEsc) {
    inSequence_ = true;
  } else if (inSequence_ && b >= 0x40 && b != '[') {
    inSequence_ = false;  // a final byte ends the sequence
  }
  return callerEncodeUtf8(b, out);
}

int CallerUtf8Decoder::feed(uint8_t b) {
  if (b < 0x80) {
    pending_ = 0;
    return b;
  }
  if ((b & 0xC0) == 0x80) {  // continuation
    if (pending_ == 0) return -1;
    // Each continuation byte adds six bits: E2 94 80 grows from 0x02 to 0x94 to 0x2500.
    codePoint_ = codePoint_ << 6 | (b & 0x3F);
    if (--pending_ > 0) return -1;
    // C0 80 would yield 0, below its minimum of 0x80, so it is dropped.
    if (codePoint_ < minimum_) return -1;  // overlong form
    return cp437FromUnicode(codePoint_);
  }
  if ((b & 0xE0) == 0xC0) {
    codePoint_ = b & 0x1F, pending_ = 1, minimum_ = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    codePoint_ = b & 0x0F, pending_ = 2, minimum_ = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    codePoint_ = b & 0x07, pending_ = 3, minimum_ = 0x10000;
  } else {
    pending_ = 0;
  }
  return -1;
}
