#include "game/coded_line.h"
#include "game/screens.h"
#include "term/coded.h"

namespace {

constexpr int kMarginWidth = 18;    // columns 1-18 before every keypad row
constexpr int kFieldWidth = 13;     // each of the three fields of a row
constexpr int kFaceOffset = 6;      // the key face's column within its field
constexpr int kFieldsPerRow = 3;
constexpr int kKeyRows = 3;

constexpr const char* kLight = "`9";
constexpr const char* kDark = "`^";

enum class KeyPart { Top, Face, Bottom };

Str255 keypadRowStart(char left) {
  Str255 line;
  appendRun(line, "`B0`7", ' ', kMarginWidth);
  appendRun(line, "`B1`9", left, 1);
  return line;
}

// A grid line: the left edge in light blue, then the three fields' double
// lines and their joins, light or dark, and the right edge in black.
Str255 gridRow(char left, bool lightLines, char join, char right) {
  Str255 line = keypadRowStart(left);
  line.append(lightLines ? "" : kDark);
  for (int field = 0; field < kFieldsPerRow; ++field) {
    appendRun(line, "", glyph::kDoubleHorizontal, kFieldWidth);
    if (field + 1 < kFieldsPerRow) appendRun(line, "", join, 1);
  }
  appendRun(line, kDark, right, 1);
  return line;
}

// One field's part of a key frame: sunken, dark at the top and left and
// light at the bottom and right.
void appendKeyField(Str255& line, KeyPart part) {
  appendRun(line, "", ' ', kFaceOffset - 1);
  switch (part) {
    case KeyPart::Top:
      appendRun(line, kDark, glyph::kSingleDownRight, 1);
      appendRun(line, "", glyph::kSingleHorizontal, 1);
      appendRun(line, kLight, glyph::kSingleDownLeft, 1);
      break;
    case KeyPart::Face:
      appendRun(line, kDark, glyph::kSingleVertical, 1);
      appendRun(line, "`B0`%", ' ', 1);
      appendRun(line, "`B1`9", glyph::kSingleVertical, 1);
      break;
    case KeyPart::Bottom:
      appendRun(line, kDark, glyph::kSingleUpRight, 1);
      appendRun(line, kLight, glyph::kSingleHorizontal, 1);
      appendRun(line, "", glyph::kSingleUpLeft, 1);
      break;
  }
  appendRun(line, "", ' ', kFieldWidth - kFaceOffset - 2);
  appendRun(line, kDark, glyph::kDoubleVertical, 1);
}

Str255 keyRow(KeyPart part) {
  Str255 line = keypadRowStart(glyph::kDoubleVertical);
  for (int field = 0; field < kFieldsPerRow; ++field) appendKeyField(line, part);
  return line;
}

}  // namespace

void drawBoard() {
  drawBanner();
  writeCodedLn("");  // row 6
  writeCodedLn("");  // row 7
  writeCodedLn(gridRow(glyph::kDoubleDownRight, true, glyph::kDoubleTeeDown, glyph::kDoubleDownLeft));
  for (int keyRowIndex = 0; keyRowIndex < kKeyRows; ++keyRowIndex) {
    writeCodedLn(keyRow(KeyPart::Top));
    writeCodedLn(keyRow(KeyPart::Face));
    writeCodedLn(keyRow(KeyPart::Bottom));
    if (keyRowIndex + 1 < kKeyRows)
      writeCodedLn(gridRow(glyph::kDoubleTeeRight, false, glyph::kDoubleCross, glyph::kDoubleTeeLeft));
  }
  writeCodedLn(gridRow(glyph::kDoubleUpRight, false, glyph::kDoubleTeeUp, glyph::kDoubleUpLeft));
  writeCodedLn("");  // row 21
}
