#pragma once
// The local ANSI emulator: interprets the bytes sent to the caller on the
// local console.

#include <cstdint>

#include "host/str255.h"

extern Str255 escapeBuffer;
extern int16_t savedRow;
extern int16_t savedColumn;

void emulatorPutChar(char ch);
void localWrite(const Str255& text);

bool isDigit(char ch);
// Reads the leading decimal digits of text into number (16-bit, wrapping)
// and returns what is left.
Str255 takeNumber(const Str255& text, uint16_t& number);
