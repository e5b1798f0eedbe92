/*
 * Checks that saving a rectangle fills just its own bytes, that restoring one changes just its own
 * cells, and that replaying a saved screen sends the caller the expected bytes. Each test does its
 * work in a scenario's entry, on the emulated video memory or a prepared buffer. The outcome comes
 * back as report text or as the bytes sent, and is compared outside the run.
 */
#include "sysop/screen_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/door_info.h"
#include "door/startup.h"
#include "door_fixture.h"
#include "host/pc/video.h"

namespace {

constexpr uint8_t kUntouched = 0xEE;

void fillVideoMemory() {
  // The row term keeps rows apart: without it, rows 8 apart would be equal, since 8 * 160 * 7 =
  // 8960 is a multiple of 256.
  for (int i = 0; i < kVideoBytes; ++i) videoMemory[i] = static_cast<uint8_t>(i * 7 + i / 160);
}

// Copies a rectangle out and reports whether exactly its bytes, row after
// row, reached the buffer and nothing beyond them.
std::string checkSave(int x1, int y1, int x2, int y2) {
  // The full screen takes 4000 bytes; the other 100 are for the check past the end.
  static uint8_t buffer[4100];
  std::memset(buffer, kUntouched, sizeof buffer);
  saveScreen(x1, y1, x2, y2, buffer);
  const int rowBytes = 2 * (x2 - x1 + 1);
  int at = 0;
  for (int y = y1; y <= y2; ++y, at += rowBytes)
    if (std::memcmp(buffer + at, videoMemory + videoOffset(x1, y), rowBytes) != 0)
      return "row " + std::to_string(y) + " differs";
  for (int i = at; i < at + 100; ++i)
    if (buffer[i] != kUntouched) return "wrote past " + std::to_string(at);
  return "filled " + std::to_string(at);
}

TEST(ScreenCopy, SavesExactlyTheRectangle) {
  Scenario s;
  s.entry = [] {
    fillVideoMemory();
    // At two bytes a cell, the rectangles take 4 * 160 = 640, 79 * 2 = 158, 2 and 25 * 160 = 4000
    // bytes.
    scenarioReport(checkSave(1, 7, 80, 10) + "," + checkSave(1, 5, 79, 5) + "," +
                   checkSave(80, 25, 80, 25) + "," + checkSave(1, 1, 80, 25));
  };
  EXPECT_EQ(runScenario(s).report, "filled 640,filled 158,filled 2,filled 4000");
}

TEST(ScreenCopy, RestoresIntoTheSameRectangleOnly) {
  Scenario s;
  s.entry = [] {
    fillVideoMemory();
    static uint8_t before[kVideoBytes];
    std::memcpy(before, videoMemory, kVideoBytes);
    // Character and attribute pairs, row after row: a and b belong in row 2, c and d in row 3.
    const uint8_t cells[8] = {'a', 1, 'b', 2, 'c', 3, 'd', 4};
    restoreScreen(3, 2, 4, 3, cells);
    std::string changed;
    // The whole screen is searched, so a changed cell outside the rectangle would show up in the
    // report too.
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        if (std::memcmp(before + videoOffset(x, y), videoMemory + videoOffset(x, y), 2) != 0)
          changed += std::string(1, static_cast<char>(videoMemory[videoOffset(x, y)])) + "@" +
                     std::to_string(x) + "," + std::to_string(y) + " ";
    scenarioReport(changed);
  };
  EXPECT_EQ(runScenario(s).report, "a@3,2 b@4,2 c@3,3 d@4,3 ");
}

struct ReplayCase {
  const char* name;
  bool ansi;
  uint8_t attribute;
  std::string colourSequence;  // sent once, before the first cell
};
void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class Replay : public testing::TestWithParam<ReplayCase> {};

// Rows 1-23 go out as plain characters, row 23 up to column 78, with one
// colour sequence per change of attribute; control bytes go out as they are.
TEST_P(Replay, SendsOneColourSequencePerChangeOfAttribute) {
  const ReplayCase& c = GetParam();
  Scenario s = remoteDoor(c.ansi);
  s.entry = [&c] {
    doorInit();
    static uint8_t saved[kVideoBytes];
    for (int i = 0; i < kVideoBytes; i += 2) {
      // Each row has its own letter, A for row 1 to W for row 23, so a row sent out of order would
      // show.
      saved[i] = 'A' + (i / 160) % 26;
      saved[i + 1] = c.attribute;
    }
    saved[videoOffset(5, 1)] = '\x07';
    saved[videoOffset(6, 1)] = '\x1b';
    // One cell with another attribute forces two changes, one to it and one back at the next cell.
    saved[videoOffset(1, 2) + 1] = 0x4F;
    replaySavedScreen(saved);
    doorInfo.baudRate = 0;  // the farewell stays local
  };
  std::string expected = c.colourSequence;
  for (int y = 1; y <= 23; ++y) {
    for (int x = 1; x <= (y == 23 ? 78 : 80); ++x) {
      // 0x4F is foreground 15 on background 4: bright white is 1;37, and the PC's red, 4, is 41 in
      // ANSI.
      if (c.ansi && y == 2 && x == 1) expected += "\x1b[0;1;37;41m";
      // With attribute 0 nothing is sent before the first cell, but after the 0x4F cell black on
      // black has to be set explicitly.
      if (c.ansi && y == 2 && x == 2)
        expected += c.colourSequence.empty() ? "\x1b[0;30;40m" : c.colourSequence;
      expected += x == 5 && y == 1   ? '\x07'
                  : x == 6 && y == 1 ? '\x1b'
                                     : static_cast<char>('A' + y - 1);
    }
  }
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.sentToCaller, expected);
}

// 0x1E is foreground 14 on background 1, yellow on blue, hence 1;33;44. With ANSI off the same
// attribute sends no sequence at all.
INSTANTIATE_TEST_SUITE_P(ScreenCopy, Replay,
                         testing::Values(ReplayCase{"OneAttribute", true, 0x1E, "\x1b[0;1;33;44m"},
                                         ReplayCase{"AttributeZero", true, 0x00, ""},
                                         ReplayCase{"AnsiOff", false, 0x1E, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
