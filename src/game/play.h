#pragma once
// One game of the sequence-memory game.

#include <cstdint>

// The last level of a game; the sequence holds a digit for every level.
constexpr int16_t kMaxLevel = 100;

extern int16_t sequence[kMaxLevel + 1];  // positions 1 to kMaxLevel; 0 unused
extern int16_t score;
extern int16_t level;
extern int16_t maxLevel;  // kMaxLevel, set at start-up; never above it
extern int16_t currentDigit;
extern bool gameOver;

void playGame();
int16_t readDigit();
void lightCell(int digit);
void showMissed();
void waitSeconds(int count);
