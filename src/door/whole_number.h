#pragma once
// Whole-number conversion of a text, as the command line and the drop files
// need it.

#include <cstdint>

#include "base/str255.h"

// The text as a decimal number: leading blanks, an optional sign, then
// digits and nothing else. Any other text gives 0; a number beyond 32 bits
// is held at the nearest 32-bit limit.
int32_t wholeNumber(const Str255& text);

// The low 16 bits of a number, as a signed value.
inline int16_t low16(int32_t value) { return static_cast<int16_t>(value); }

// A time limit for the record's 16-bit minutes: held at the field's limits
// instead of keeping the low bits, which would make 32768 minutes negative
// and end the call at once.
int16_t minutesField(int32_t minutes);
