#pragma once
// The game's full screens and centred lines.

#include "base/str255.h"

void drawBanner();
void drawMenuFrame();
void drawBoard();
void drawScoreFrame();
void drawMissedScreen();
void centerText(int row, const Str255& text, const Str255& colours);
void centerTextReverse(int row, const Str255& text, const Str255& colours);
