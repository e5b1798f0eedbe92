#include "sysop/status_line.h"

#include <algorithm>

#include "base/door_info.h"
#include "host/pc/bios.h"
#include "host/pc/console.h"
#include "host/pc/video.h"
#include "term/call_time.h"
#include "term/outside_text.h"
#include "term/text_helpers.h"

bool statusBarOn = true;
uint8_t statusPage = 0;
uint16_t savedCursorShape = 0xFFFF;

namespace {
constexpr uint8_t kBarAttribute = 0x70;
constexpr uint16_t kHiddenCursorShape = 0x2000;
constexpr int kBarTopRow = 24;
constexpr int kTimeFieldColumn = 77;

// A time field's minutes: right-aligned in three columns, or four where the
// number needs them; held at 9999 and -999, the most that four columns show.
Str255 timeField(int32_t minutes) {
  Str255 digits = signedDecimal(std::clamp<int32_t>(minutes, -999, 9999));
  return Str255::repeated(' ', 3 - digits.length()) + digits;
}

// Written into video memory, as the console would not write the last column
// of the bar's last row without scrolling the bar.
void writeTimeFieldAt(int row, int32_t minutes) {
  const Str255 field = timeField(minutes);
  for (int i = 0; i < field.length(); ++i) {
    const int at = videoOffset(kTimeFieldColumn + i, kBarTopRow - 1 + row);
    videoMemory[at] = field.byteAt(i);
    videoMemory[at + 1] = kBarAttribute;
  }
}

void writeAt(int column, int row, const Str255& text) {
  conGotoXY(column, row);
  conWrite(text);
}

void writeCentredAt(int centre, int row, const Str255& text) {
  writeAt(centre - text.length() / 2, row, text);
}

// The caller's name came from outside: its colour codes colour it on the
// bar, and it ends with the bar's row, which it must not wrap or scroll.
class BarNameSink : public OutsideTextSink {
 public:
  explicit BarNameSink(int room) : room_(room) {}
  void setColour(const ColourCode& code) override {
    if (code.background)
      conAttr = static_cast<uint8_t>((conAttr & 0x8F) | code.colour << 4);
    else
      conAttr = static_cast<uint8_t>((conAttr & 0xF0) | code.colour);
  }
  int show(const Str255& text, int pos) override {
    if (room_ > 0) {
      conWriteChar(shownCharacter(text[pos]));
      --room_;
    }
    return pos;
  }

 private:
  int room_;
};

void writeNameAt(int column, int row, const Str255& name) {
  conGotoXY(column, row);
  BarNameSink sink(80 - column + 1);
  writeOutsideTextTo(name, sink);
  conAttr = kBarAttribute;
  conWrite(" ");
}

void drawInformationPage() {
  int16_t used = minutesUsed();
  writeNameAt(2, 1, doorInfo.userName);
  writeCentredAt(40, 1, doorInfo.programId);
  writeAt(66, 1, "Time On  : ");
  writeTimeFieldAt(1, used);
  writeAt(2, 2, "Security Level: " + signedDecimal(doorInfo.securityLevel));
  writeAt(33, 2, "[HOME] For Help");
  Str255 speed = isRemoteCall() ? "(" + signedDecimal(doorInfo.baudRate) + ")" : Str255("(LOCAL)");
  writeCentredAt(55, 2, speed);
  writeAt(66, 2, "Time Left :");
  writeTimeFieldAt(2, doorInfo.minutesAllowed - used);
}

void drawHelpPage() {
  writeAt(2, 1, "[F6] Take 5 Minutes");
  writeAt(30, 1, "[ALT]+[D] Drop To DOS");
  writeAt(65, 1, "[F9] Quit Door");
  writeAt(2, 2, "[F7] Give 5 Minutes");
  writeAt(30, 2, "[F10] Chat Mode");
}

void readCursorShapeOnce() {
  if (savedCursorShape != 0xFFFF) return;
  Registers regs;
  regs.setAh(3);
  regs.bx = 0;  // display page 0
  intr(0x10, regs);
  savedCursorShape = regs.cx;
}

void setCursorShape(uint16_t shape) {
  Registers regs;
  regs.setAh(1);
  regs.cx = shape;
  intr(0x10, regs);
}
}  // namespace

void statusLine(bool redraw) {
  if (!statusBarOn) return;
  hideCursor();
  int x = conWhereX();
  int y = conWhereY();
  uint8_t attribute = conAttr;
  conWindow(1, kBarTopRow, 80, 25);
  conAttr = kBarAttribute;
  if (redraw) conClear();
  if (statusPage == 0) {
    drawInformationPage();
  } else {
    drawHelpPage();
  }
  conWindow(1, 1, 80, 23);
  conGotoXY(x, y);
  conAttr = attribute;
  showCursor();
}

void hideCursor() {
  readCursorShapeOnce();
  setCursorShape(kHiddenCursorShape);
}

void showCursor() {
  readCursorShapeOnce();
  setCursorShape(savedCursorShape);
}
