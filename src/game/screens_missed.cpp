/*
 * Writes the screen from top to bottom without positioning the cursor. The banner ends at row 5,
 * so the blank lines put YOU on rows 10 to 13 and MISSED! on 16 to 19; adding or removing one
 * shifts everything below it.
 */
#include "game/block_letters.h"
#include "game/screens.h"
#include "term/coded.h"

namespace {
constexpr int kYouColumn = 28;     // columns 28-49
constexpr int kYouWidth = 22;
constexpr int kMissedColumn = 15;  // columns 15-64
constexpr int kMissedWidth = 50;

void drawWord(const char* word, int firstColumn, int width) {
  for (int row = 0; row < kBlockLetterRows; ++row) {
    Str255 line = Str255::repeated(' ', firstColumn - 1);
    appendBlockRow(line, word, row, width);
    writeCodedLn(line);
  }
}
}  // namespace

void drawMissedScreen() {
  drawBanner();
  for (int row = 6; row <= 9; ++row) writeCodedLn("");
  drawWord("YOU", kYouColumn, kYouWidth);
  writeCodedLn("");  // row 14
  writeCodedLn("");  // row 15
  drawWord("MISSED!", kMissedColumn, kMissedWidth);
  writeCodedLn("");  // row 20
  // Starts in column 33 of row 21, where showMissed then places the cursor.
  writeCodedLn(Str255::repeated(' ', 32) + "`B0`%(PRESS ENTER)");
  writeCodedLn("");  // row 22
}
