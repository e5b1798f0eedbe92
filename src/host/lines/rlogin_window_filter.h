#pragma once
// What an RLogin client sends once the handshake is done, with its
// window-size messages taken off: FF FF 's' 's' and eight bytes of rows,
// columns and pixels. The start of such a message waits for the bytes that
// follow it; when they break it off, the bytes held go on as data.

#include <cstdint>

class RloginWindowFilter {
 public:
  static constexpr int kMaxOutput = 4;
  // Feeds one byte from the client; writes the data bytes it lets through
  // to out (at most kMaxOutput) and returns their count.
  int feed(uint8_t b, uint8_t* out);

 private:
  int matched_ = 0;   // bytes of FF FF 's' 's' seen so far
  int sizeLeft_ = 0;  // bytes of a window size still to drop
};
