/*
 * Converts decimal text to 32 bits and narrows minutes to 16, holding at the limits instead of
 * wrapping.
 */
#include "door/whole_number.h"

#include <limits>

int32_t wholeNumber(const Str255& text) {
  int i = 0;
  while (i < text.length() && text[i] == ' ') ++i;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.length()) return 0;
  int64_t value = 0;
  for (; i < text.length(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return 0;
    // Past the 32-bit maximum, digits are still checked but no longer added, so value stays at or
    // below 21474836479 and cannot overflow 64 bits.
    if (value <= std::numeric_limits<int32_t>::max()) value = value * 10 + (c - '0');
  }
  // The sign goes on before the limits are applied, so -2147483648 is kept exactly.
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int16_t minutesField(int32_t minutes) {
  if (minutes > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (minutes < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(minutes);
}
