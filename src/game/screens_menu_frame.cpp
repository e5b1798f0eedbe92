#include "game/coded_line.h"
#include "game/screens.h"
#include "term/coded.h"

namespace {

constexpr int kMarginWidth = 18;  // columns 1-18 before every panel row
constexpr int kOuterWidth = 41;   // columns 20-60
constexpr int kInnerWidth = 37;   // columns 22-58

// Light edges in light blue, dark edges in black, all on blue.
constexpr const char* kLight = "`9";
constexpr const char* kDark = "`^";

Str255 panelRowStart() {
  Str255 line;
  appendRun(line, "`B0`7", ' ', kMarginWidth);
  line.append("`B1");
  return line;
}

// Column 19 to 21: the outer frame's left edge, a gap, the inner frame's left part.
void appendLeftEdges(Str255& line, char inner) {
  appendRun(line, kLight, glyph::kDoubleVertical, 1);
  appendRun(line, "", ' ', 1);
  appendRun(line, kDark, inner, 1);
}

// Column 59 to 61: the inner frame's right part, a gap, the outer frame's right edge.
void appendRightEdges(Str255& line, char inner) {
  appendRun(line, kLight, inner, 1);
  appendRun(line, "", ' ', 1);
  appendRun(line, kDark, glyph::kDoubleVertical, 1);
}

Str255 topRow() {
  Str255 line = panelRowStart();
  appendRun(line, kLight, glyph::kDoubleDownRight, 1);
  appendRun(line, "", glyph::kDoubleHorizontal, kOuterWidth);
  appendRun(line, kDark, glyph::kDoubleDownLeft, 1);
  return line;
}

Str255 innerTopRow() {
  Str255 line = panelRowStart();
  appendLeftEdges(line, glyph::kDoubleDownRight);
  appendRun(line, "", glyph::kDoubleHorizontal, kInnerWidth);
  appendRightEdges(line, glyph::kDoubleDownLeft);
  return line;
}

Str255 interiorRow() {
  Str255 line = panelRowStart();
  appendLeftEdges(line, glyph::kDoubleVertical);
  appendRun(line, "`%", ' ', kInnerWidth);
  appendRightEdges(line, glyph::kDoubleVertical);
  return line;
}

Str255 innerBottomRow() {
  Str255 line = panelRowStart();
  appendLeftEdges(line, glyph::kDoubleUpRight);
  appendRun(line, kLight, glyph::kDoubleHorizontal, kInnerWidth);
  appendRun(line, "", glyph::kDoubleUpLeft, 1);
  appendRun(line, "", ' ', 1);
  appendRun(line, kDark, glyph::kDoubleVertical, 1);
  return line;
}

Str255 bottomRow() {
  Str255 line = panelRowStart();
  appendRun(line, kLight, glyph::kDoubleUpRight, 1);
  appendRun(line, kDark, glyph::kDoubleHorizontal, kOuterWidth);
  appendRun(line, "", glyph::kDoubleUpLeft, 1);
  return line;
}

}  // namespace

void drawMenuFrame() {
  drawBanner();
  writeCodedLn("");  // row 6
  writeCodedLn("");  // row 7
  writeCodedLn(topRow());
  writeCodedLn(innerTopRow());
  for (int row = 10; row <= 18; ++row) writeCodedLn(interiorRow());
  writeCodedLn(innerBottomRow());
  writeCodedLn(bottomRow());
  writeCodedLn("");  // row 21
}
