#pragma once
// The glyphs of code page 437 as Unicode: what a PC text screen shows for
// each of the 256 character bytes, the control range included (smileys,
// arrows, card suits...).

#include <cstdint>

// The code point of the glyph of byte c; 0x00 shows as a blank.
uint16_t cp437ToUnicode(uint8_t c);

// Writes the UTF-8 form of the glyph of byte c into out (room for 3 bytes)
// and returns the number of bytes.
int cp437ToUtf8(uint8_t c, char* out);

// The byte 0x80-0xFF whose glyph is codePoint, or -1 when CP437 has none.
int cp437FromUnicode(uint32_t codePoint);
