/*
 * Stages runs in which a caller's name is drawn on the virtual PC, then judges the screen and the
 * bytes sent to the caller. A prepare function comes first, since it queues the Return key and,
 * for the table alone, the snapshot. After the display has run, the matching check reads what it
 * left behind. The remote run and its check share sentBefore, so one must not be used without the
 * other.
 */
#include "support/names_shown.h"

#include <cstddef>
#include <cstdint>

#include "base/door_info.h"
#include "game/play.h"
#include "game/scores.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "host/pc/video.h"
#include "serial/com_port.h"
#include "support/in_process.h"
#include "sysop/status_line.h"
#include "term/coded.h"

namespace {

// The table is drawn well before its key comes.
constexpr int64_t kTableKeyMs = 2000;
// Must stay below kTableKeyMs: at 1500 ms the picture is taken 500 ms before the key that ends the
// wait.
constexpr int64_t kTableShownMs = 1500;
// The clears the program itself makes: the table's, before it, in its
// banner and after it.
constexpr size_t kOwnClears = 3;
// Length of the serial output before the names are drawn; the check cuts that much off the front.
size_t sentBefore = 0;

bool isControl(uint8_t c) { return c < 0x20 || c == 0x7F; }

// Tests character cells only, from column fromX to the last one. Attribute bytes lie between them
// and may well be below 0x20, so a plain scan of the row would fail on ordinary colours.
bool freeOfControls(const std::string& cells, int y, int fromX) {
  for (int x = fromX; x <= kScreenColumns; ++x)
    if (isControl(static_cast<uint8_t>(cells[videoOffset(x, y)]))) return false;
  return true;
}

std::string liveScreen() { return std::string(reinterpret_cast<const char*>(videoMemory), kVideoBytes); }

size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace

void prepareTableShown(VirtualPcSetup& setup) {
  setup.keys.push_back({kTableKeyMs, "\r"});
  setup.snapshotsAtMs.push_back(kTableShownMs);
}

void prepareNamesShown(VirtualPcSetup& setup) { setup.keys.push_back({0, "\r"}); }

void showNamesOnTheirScreens() {
  // The speed set below must not be 0, or isRemoteCall would take this for a local call.
  doorInfo.comPort = 1;
  doorInfo.baudRate = 115200;
  doorInfo.irq = 0;
  doorInfo.ansi = true;
  doorInfo.minutesAllowed = 60;
  const TimeOfDay now = clockTime();
  doorInfo.startHour = now.hour;
  doorInfo.startMinute = now.minute;
  doorInfo.startSecond = now.second;
  comPort = ComPort{};  // a run that ended while it was open left it so
  comOpen(1);
  comConfigure(doorInfo.baudRate, 8, 0, 1);
  sentBefore = virtualPcSent().size();
  // The window ends at row 23, which keeps rows 24 and 25 out of it for the status bar.
  conWindow(1, 1, 80, 23);
  statusLine(true);
  writeCodedLn("`UN|`UA|`UF|`CF|`PN");
  loadScores();
  score = 1;
  recordScore();
  showScores();
  comClose();
}

void checkTableChangedColoursOnly(bool returned, int beepsBefore) {
  fuzzCheck(returned, "a name waited for a key or ended the program");
  fuzzCheck(conBeepCount() == beepsBefore, "a name beeped");
  fuzzCheck(virtualPcSnapshots().size() == 1, "the table did not wait for its key");
  const std::string& table = virtualPcSnapshots()[0];
  std::string headings;
  // Columns 25 to 32 are the eight cells that "USERNAME" fills.
  for (int x = 25; x <= 32; ++x) headings += table[videoOffset(x, 7)];
  fuzzCheck(headings == "USERNAME", "a name wiped the table's frame");
  for (int y = 10; y <= 19; ++y) fuzzCheck(freeOfControls(table, y, 26), "a control byte stands in the table");
}

void checkNamesChangedColoursOnly(bool returned, int beepsBefore) {
  fuzzCheck(returned, "a name waited for a key or ended the program");
  fuzzCheck(conBeepCount() == beepsBefore, "a name beeped");
  fuzzCheck(screenRow(25).rfind(" Security Level: ", 0) == 0, "a name moved the status bar");
  fuzzCheck(freeOfControls(liveScreen(), 24, 1), "a control byte stands on the status bar");
  const std::string sent = virtualPcSent().substr(sentBefore);
  fuzzCheck(onlyOwnControls(sent), "a name put a control byte on the caller's line");
  fuzzCheck(count(sent, "\x1b[2J") == kOwnClears, "a name cleared the screen");
}

bool onlyOwnControls(const std::string& bytes) {
  // For ESC "[1;31m" the inner scan goes from index 2 to the "m" at 6; i is set there and the loop
  // goes on at 7. Bytes that end in mid-sequence give false.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    if (c == '\r' || c == '\n' || !isControl(c)) continue;
    if (c != 0x1B || i + 1 >= bytes.size() || bytes[i + 1] != '[') return false;
    size_t end = i + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
    if (end >= bytes.size() || (bytes[end] != 'm' && bytes[end] != 'H' && bytes[end] != 'J')) return false;
    i = end;
  }
  return true;
}
