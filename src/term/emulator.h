#pragma once
// The local ANSI emulator: interprets the bytes sent to the caller on the
// local console.

#include <cstdint>

#include "base/str255.h"

enum class EscapeState { Text, Escape, Bracket, Parameters };
extern EscapeState escapeState;
// The escape sequence collected so far, starting with ESC.
extern Str255 escapeBuffer;
extern int16_t savedRow;
extern int16_t savedColumn;

void emulatorPutChar(char ch);
// Drops a half-collected sequence: back to plain text.
void emulatorReset();
void localWrite(const Str255& text);

bool isDigit(char ch);
// Reads the leading decimal digits of text into number (16-bit, wrapping)
// and returns what is left.
Str255 takeNumber(const Str255& text, uint16_t& number);
