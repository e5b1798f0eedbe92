/*
 * Plays one game as a series of levels, each adding one digit to a sequence that the caller must
 * repeat. The turns share their state through the globals: computerTurn extends and shows the
 * sequence, callerTurn compares keys with it, and showMissed raises gameOver to stop the level
 * loop. The score counts completed levels and goes to the score table afterwards.
 */
#include "game/play.h"

#include "game/scores.h"
#include "game/screens.h"
#include "host/pc/clock.h"
#include "term/coded.h"
#include "term/key_input.h"
#include "term/key_watch.h"
#include "term/output.h"

int16_t sequence[kMaxLevel + 1];
int16_t score = 0;
int16_t level = 1;
int16_t maxLevel = kMaxLevel;
int16_t currentDigit = 0;
bool gameOver = false;

namespace {

constexpr int kLabelColumn = 32;
constexpr int kLabelRow = 22;
constexpr int kLitSeconds = 2;
// The dark moment between two lightings of the same cell, so that they do
// not look like one long lighting.
constexpr uint32_t kRepeatGapMs = 200;

struct CellPosition {
  int column, row;
};
// Key faces laid out like a numeric keypad, by digit 1-9.
constexpr CellPosition kCells[10] = {
    {0, 0}, {26, 18}, {40, 18}, {54, 18}, {26, 14}, {40, 14}, {54, 14}, {26, 10}, {40, 10}, {54, 10},
};

void showTurnLabel(const char* label) {
  doorGotoXY(kLabelColumn, kLabelRow);
  writeCoded(label);
}

void computerTurn() {
  showTurnLabel("`B0`%(Computer's Turn)");
  // Only the new position is drawn; earlier digits stay, so level 3 repeats the two digits of
  // level 2 and adds a third.
  sequence[level] = static_cast<int16_t>(randomBelow(9) + 1);
  for (int step = 1; step <= level; ++step) {
    if (step > 1 && sequence[step] == sequence[step - 1]) keyWatchSleep(kRepeatGapMs);
    lightCell(sequence[step]);
  }
}

void callerTurn() {
  // Padded to the 17 characters of the computer's label, so that it overwrites all of it.
  showTurnLabel("`B0`%   (Your Turn)   ");
  for (int step = 1; step <= level; ++step) {
    currentDigit = readDigit();
    lightCell(currentDigit);
    if (currentDigit != sequence[step]) {
      showMissed();
      return;
    }
  }
}

}  // namespace

void playGame() {
  randomize();
  gameOver = false;
  // Creates SCORES.DAT if it is not there; recordScore opens the file without creating it.
  loadScores();
  drawBoard();
  // Level indexes sequence, so it must stay within kMaxLevel even if maxLevel is set higher.
  int16_t lastLevel = maxLevel < kMaxLevel ? maxLevel : kMaxLevel;
  for (level = 1; level <= lastLevel; ++level) {
    computerTurn();
    callerTurn();
    if (gameOver) break;
    // Reached only after a faultless turn. The count starts from 0 because recordScore clears it
    // after each game.
    ++score;
  }
  writeCoded("`B0`%");
  doorClearScreen();
  recordScore();
  showScores();
}

int16_t readDigit() {
  char key;
  do key = doorReadKey();
  while (key < '1' || key > '9');
  return static_cast<int16_t>(key - '0');
}

void lightCell(int digit) {
  if (digit < 1 || digit > 9) return;
  const CellPosition& cell = kCells[digit];
  doorGotoXY(cell.column, cell.row);
  writeCoded(Str255("`B4`%") + static_cast<char>('0' + digit));
  waitSeconds(kLitSeconds);
  // Writing the digit moved the cursor on, so it goes back before the blank erases the digit.
  doorGotoXY(cell.column, cell.row);
  writeCoded("`B0`% ");
}

void showMissed() {
  gameOver = true;
  drawMissedScreen();
  doorGotoXY(39, 21);
  doorReadKey();
}

void waitSeconds(int count) {
  // Counts changes of the clock's second, not elapsed time, so the first one may be short: a wait
  // of 2 begun at 10.9 ends just after 12.0. Testing for inequality also counts the step from 59
  // to 0.
  uint16_t reference = clockTime().second;
  while (count > 0) {
    keyWatchCarrierInPass();
    uint16_t now = clockTime().second;
    if (now != reference) {
      --count;
      reference = now;
    }
  }
}
