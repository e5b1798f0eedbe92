#pragma once
// Small text conversions shared by the terminal layer.

#include <cstdint>

#include "base/str255.h"

// Decimal digits with a leading minus sign for a negative value.
Str255 signedDecimal(int32_t value);
