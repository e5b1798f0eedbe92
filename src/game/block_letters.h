#pragma once
// Words in four-row block letters: a red top row, a white and a light grey
// row, and a blue band beneath with the letters' shadow in it.

#include "base/str255.h"

constexpr int kBlockLetterRows = 4;

// Appends row (0 top to 3 the band) of word, centred in width columns and
// filling all of them; every row ends on a black background.
void appendBlockRow(Str255& line, const char* word, int row, int width);
