#pragma once
// The ten best scores and SCORES.DAT.

#include <cstdint>

#include "base/str255.h"

struct ScoreEntry {
  int16_t score = 0;
  Str255 name;
};
constexpr int kScorePositions = 10;
constexpr int kScoreRecordSize = 258;

extern ScoreEntry scoreTable[kScorePositions + 1];  // positions 1-10; 0 unused

void loadScores();
void recordScore();
void showScores();
Str255 padRight(const Str255& text, int width, char fill);
