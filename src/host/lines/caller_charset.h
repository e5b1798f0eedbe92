#pragma once
// The caller's character set when the caller's terminal speaks UTF-8:
// CP437 bytes go out as the UTF-8 of their glyphs, control characters and
// ASCII as themselves; characters that come in go back to CP437 where it
// has them and are dropped where it has not.

#include <cstdint>

// Writes the UTF-8 form of b into out (room for 3 bytes); returns the count.
int callerEncodeUtf8(uint8_t b, uint8_t* out);

// What goes to a plain UTF-8 terminal. Such terminals follow the VT rules,
// where FF is a line feed, while BBS terminals clear the screen on it and
// home the cursor. So FF outside a sequence goes out as ESC [2J ESC [H.
class CallerUtf8Encoder {
 public:
  static constexpr int kMaxOutput = 7;
  // Writes what goes out for byte b (at most kMaxOutput bytes); returns the count.
  int encode(uint8_t b, uint8_t* out);

 private:
  bool inSequence_ = false;
};

class CallerUtf8Decoder {
 public:
  // Feeds one byte from the caller; returns the CP437 byte it completes,
  // or -1 when none is complete or the character has no CP437 form.
  int feed(uint8_t b);

 private:
  uint32_t codePoint_ = 0;
  int pending_ = 0;   // continuation bytes still expected
  uint32_t minimum_ = 0;  // smallest code point the sequence may encode
};
