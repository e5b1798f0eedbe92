#include "sysop/screen_copy.h"

#include <cstring>

#include "base/door_info.h"
#include "host/pc/bios.h"
#include "host/pc/ports.h"
#include "host/pc/video.h"
#include "term/output.h"

namespace {

constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint16_t kModePort = 0x3D8;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kDisplayOff = 0x25;  // 80-column text, colour burst off, video off, blink on
constexpr int kRowBytes = kScreenColumns * 2;

// On adapters that snow, the display is blanked from a retrace until the
// copy is done. The console's snow avoidance decides; the door turns it off
// at start-up, so these steps normally never run.
void displayOff() {
  if (!snowAvoidance) return;
  while ((portIn(kStatusPort) & kVerticalRetrace) == 0) {
  }
  portOut(kModePort, kDisplayOff);
}

void displayOn() {
  if (!snowAvoidance) return;
  portOut(kModePort, biosModeControl);
}

}  // namespace

void saveScreen(int x1, int y1, int x2, int y2, uint8_t* buffer) {
  const int rowBytes = 2 * (x2 - x1 + 1);
  displayOff();
  for (int y = y1; y <= y2; ++y, buffer += rowBytes)
    std::memcpy(buffer, videoMemory + videoOffset(x1, y), rowBytes);
  displayOn();
}

void restoreScreen(int x1, int y1, int x2, int y2, const uint8_t* buffer) {
  const int rowBytes = 2 * (x2 - x1 + 1);
  displayOff();
  for (int y = y1; y <= y2; ++y, buffer += rowBytes)
    std::memcpy(videoMemory + videoOffset(x1, y), buffer, rowBytes);
  displayOn();
}

// Rows 1-23 as one stream of characters: each full row reaches the next by
// the right-margin wrap on both sides. Row 23 stops at column 78 so that
// neither side scrolls. A colour sequence goes out only where the
// attribute changes.
void replaySavedScreen(const uint8_t* buffer) {
  uint8_t lastAttr = 0;
  for (int y = 1; y <= 23; ++y) {
    const int lastColumn = (y == 23) ? 78 : kScreenColumns;
    const uint8_t* cell = buffer + (y - 1) * kRowBytes;
    for (int x = 1; x <= lastColumn; ++x, cell += 2) {
      if (doorInfo.ansi && cell[1] != lastAttr) {
        lastAttr = cell[1];
        doorWrite(ansiColorSequence(lastAttr));
      }
      doorWrite(Str255::ofChar(static_cast<char>(cell[0])));
    }
  }
}

void repaintSavedScreen(const uint8_t* buffer, int cursorX, int cursorY, int fg, int bg) {
  doorSetColor(fg, bg);
  doorClearScreen();
  replaySavedScreen(buffer);
  doorSetColor(fg, bg);
  doorWrite(" \b");
  doorGotoXY(cursorX, cursorY);
}
