#include "game/screens.h"
#include "term/coded.h"
#include "term/output.h"

namespace {
// Column of the text's first character: the line is centred on column 40.
int firstColumn(const Str255& text) { return 41 - text.length() / 2; }

// Each character goes to its own position, so the line can be built from
// either end.
void writeCharAt(const Str255& text, int index, int row) {
  doorGotoXY(firstColumn(text) + index, row);
  doorWrite(Str255::ofChar(text[index]));
}
}  // namespace

void centerText(int row, const Str255& text, const Str255& colours) {
  writeCoded(colours);
  for (int i = 0; i < text.length(); ++i) writeCharAt(text, i, row);
}

void centerTextReverse(int row, const Str255& text, const Str255& colours) {
  writeCoded(colours);
  for (int i = text.length() - 1; i >= 0; --i) writeCharAt(text, i, row);
}
