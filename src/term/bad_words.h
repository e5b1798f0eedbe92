#pragma once
// Word masking for coded text: while the bad-word file exists in the current
// directory, the words it held when it was named are written as asterisks.

#include "base/str255.h"

constexpr int kBadWordCount = 29;

extern Str255 badWords[kBadWordCount];

// When the masking is on and one of the words starts at position pos of
// text (compared in upper case), writes one "*" for each of its characters
// and returns its length; otherwise returns 0 and writes nothing.
int maskBadWordAt(const Str255& text, int pos);
