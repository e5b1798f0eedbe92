/*
 * Clears the screen and writes the banner on rows 2 to 5, leaving the cursor on row 6, where the
 * screens that call it continue.
 */
#include "game/block_letters.h"
#include "game/screens.h"
#include "term/coded.h"
#include "term/output.h"

namespace {
constexpr int kBannerFirstColumn = 4;
constexpr int kBannerWidth = 72;  // columns 4-75
}  // namespace

void drawBanner() {
  writeCoded("`B0`1");
  doorClearScreen();
  doorWriteLn("");
  for (int row = 0; row < kBlockLetterRows; ++row) {
    Str255 line = Str255::repeated(' ', kBannerFirstColumn - 1);
    appendBlockRow(line, "PARROTONE", row, kBannerWidth);
    writeCodedLn(line);
  }
}
