#pragma once
// A colour attribute byte of the PC text screen: foreground 0-15 in bits
// 0-3, background 0-7 in bits 4-6, blink in bit 7.

#include <cstdint>

using Attribute = uint8_t;

constexpr Attribute attributeOf(int foreground, int background) {
  return static_cast<Attribute>((background << 4) | foreground);
}

// The ANSI colour number (30 + n, 40 + n) of each PC colour 0-7: blue and
// red, cyan and brown trade places. The table is its own inverse, so it
// also gives the PC colour of an ANSI colour number.
constexpr uint8_t kAnsiColourOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t ansiColourOf(int pcColour) { return kAnsiColourOfPc[pcColour & 7]; }
constexpr uint8_t pcColourOfAnsi(int ansiColour) { return kAnsiColourOfPc[ansiColour & 7]; }
