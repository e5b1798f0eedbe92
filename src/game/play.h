#pragma once
// One game of the sequence-memory game.

#include <cstdint>

extern int16_t score;
extern int16_t level;
extern int16_t maxLevel;
extern int16_t currentDigit;
extern bool gameOver;

void playGame();
int16_t readDigit();
void lightCell(int digit);
void showMissed();
void waitSeconds(int count);
