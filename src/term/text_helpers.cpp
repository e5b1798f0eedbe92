/*
 * Converts numbers to decimal text and strips trailing spaces; coded.h declares intToStr and
 * trimTrailing.
 */
#include "term/text_helpers.h"

#include "term/coded.h"

Str255 signedDecimal(int32_t value) {
  char digits[12];
  int count = 0;
  // Work on the magnitude as unsigned so that the most negative value works.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Runs at least once, so 0 gives "0"; digits come out lowest first.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Str255 text;
  if (value < 0) text.append('-');
  while (count > 0) text.append(digits[--count]);
  return text;
}

// Keeps the low 16 bits as unsigned: -1 gives "65535".
Str255 intToStr(int32_t value) { return signedDecimal(static_cast<uint16_t>(value)); }

Str255 trimTrailing(const Str255& text) {
  Str255 trimmed = text;
  int length = trimmed.length();
  while (length > 0 && trimmed[length - 1] == ' ') --length;
  trimmed.truncate(length);
  return trimmed;
}
