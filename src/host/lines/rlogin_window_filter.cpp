#include "host/lines/rlogin_window_filter.h"

namespace {
constexpr uint8_t kCookie[4] = {0xFF, 0xFF, 's', 's'};
constexpr int kWindowSizeBytes = 8;
}  // namespace

int RloginWindowFilter::feed(uint8_t b, uint8_t* out) {
  if (sizeLeft_ > 0) {
    --sizeLeft_;
    return 0;
  }
  if (b == kCookie[matched_]) {
    if (++matched_ == 4) {
      matched_ = 0;
      sizeLeft_ = kWindowSizeBytes;
    }
    return 0;
  }
  // FF FF FF: the first FF was data, the last two may still open a message.
  if (matched_ == 2 && b == 0xFF) {
    out[0] = 0xFF;
    return 1;
  }
  int n = 0;
  for (int i = 0; i < matched_; ++i) out[n++] = kCookie[i];
  matched_ = 0;
  if (b == kCookie[0]) {
    matched_ = 1;
  } else {
    out[n++] = b;
  }
  return n;
}
