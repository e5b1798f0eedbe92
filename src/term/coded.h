#pragma once
// The colour-code language: a grave accent followed by a colour, clear,
// pause, time, date, bell or macro token.

#include <cstdint>

#include "base/str255.h"

extern int16_t codedForeground;
extern int16_t codedBackground;

void writeCoded(const Str255& text);
void writeCodedLn(const Str255& text);
// Text that came from outside (term/outside_text.h): only its colour codes
// act, and the coded colours follow them.
void writeOutsideText(const Str255& text);
void pausePrompt();
Str255 intToStr(int32_t value);
Str255 trimTrailing(const Str255& text);
// Names the file whose presence switches the word masking on and whose
// lines are the words.
void setBadWordFile(const Str255& name);
