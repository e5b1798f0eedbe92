#include "game/block_letters.h"
#include "game/coded_line.h"
#include "game/screens.h"
#include "term/coded.h"

namespace {

// TOP stands in columns 11-18 and TEN in columns 60-68, one letter to each
// four rows from row 8, with a free row between two letters.
constexpr int kLeftWordColumn = 11;
constexpr int kLeftWordWidth = 8;
constexpr int kRightWordColumn = 60;
constexpr int kRightWordWidth = 9;
constexpr int kWordsFirstRow = 8;
constexpr int kLetterPitch = kBlockLetterRows + 1;
constexpr int kWordLetters = 3;

constexpr int kFrameLeft = 24;
constexpr int kFrameRight = 55;
constexpr int kFrameTop = 8;
constexpr int kFrameBottom = 20;

// Each helper appends to a line whose next free column is `column` and
// moves it on. This one fills with blanks on black up to target.
void padTo(Str255& line, int& column, int target) {
  if (target <= column) return;
  appendRun(line, "`B0", ' ', target - column);
  column = target;
}

void appendWordLetter(Str255& line, int& column, const char* word, int first, int width, int row) {
  int offset = row - kWordsFirstRow;
  int letterIndex = offset / kLetterPitch;
  int letterRow = offset % kLetterPitch;
  if (offset < 0 || letterIndex >= kWordLetters || letterRow == kBlockLetterRows) return;
  padTo(line, column, first);
  char letter[2] = {word[letterIndex], '\0'};
  appendBlockRow(line, letter, letterRow, width);
  column += width;
}

// Columns 24-55 of one frame row.
void appendFrame(Str255& line, int& column, int row) {
  if (row < kFrameTop || row > kFrameBottom) return;
  padTo(line, column, kFrameLeft);
  int inner = kFrameRight - kFrameLeft - 1;
  if (row == kFrameTop) {
    appendRun(line, "`B0`4", glyph::kLowerHalf, inner + 2);
  } else {
    appendRun(line, "`B4", ' ', 1);
    appendRun(line, "`B0`4", row == kFrameBottom ? glyph::kLowerHalf : ' ', inner);
    appendRun(line, "`B4", ' ', 1);
    line.append("`B0");
  }
  column = kFrameRight + 1;
}

void appendText(Str255& line, int& column, int first, const char* text) {
  padTo(line, column, first);
  line.append("`B0`%");
  line.append(text);
  column += Str255(text).length();
}

Str255 scoreFrameRow(int row) {
  Str255 line;
  int column = 1;
  appendWordLetter(line, column, "TOP", kLeftWordColumn, kLeftWordWidth, row);
  if (row == 21) appendText(line, column, 33, "(PRESS ENTER)");
  appendFrame(line, column, row);
  appendWordLetter(line, column, "TEN", kRightWordColumn, kRightWordWidth, row);
  return line;
}

}  // namespace

void drawScoreFrame() {
  drawBanner();
  writeCodedLn("");  // row 6
  Str255 headings;
  int column = 1;
  appendText(headings, column, 25, "USERNAME");
  appendText(headings, column, 50, "SCORE");
  writeCodedLn(headings);
  for (int row = 8; row <= 21; ++row) writeCodedLn(scoreFrameRow(row));
  writeCodedLn("");  // row 22
}
