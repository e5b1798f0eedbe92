#include <gtest/gtest.h>

#include <string>

#include "host/pc/console.h"
#include "host/console/renderer.h"
#include "host/pc/video.h"

namespace {

std::string written;
int writes = 0;
int sinkColumns = 80;
int sinkRows = 25;

void fakeWrite(const char* bytes, int count) {
  written.append(bytes, count);
  ++writes;
}
void fakeSize(int& columns, int& rows) {
  columns = sinkColumns;
  rows = sinkRows;
}

void setCell(int x, int y, uint8_t ch, uint8_t attr) {
  videoMemory[videoOffset(x, y)] = ch;
  videoMemory[videoOffset(x, y) + 1] = attr;
}

std::string flushed() {
  written.clear();
  rendererFlush();
  return written;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int y = 1; y <= kScreenRows; ++y)
      for (int x = 1; x <= kScreenColumns; ++x) setCell(x, y, '.', 0x07);
    conWindow(1, 1, kScreenColumns, kScreenRows);
    conSetCursorShape(0x0607);
    sinkColumns = 80;
    sinkRows = 25;
    rendererAttach({fakeWrite, fakeSize});
    flushed();
  }
  void TearDown() override { rendererDetach(); }
};

TEST_F(Renderer, RedrawsOnlyTheChangedCell) {
  setCell(10, 5, 'A', 0x1E);
  EXPECT_EQ(flushed(), "\x1b[5;10H\x1b[0;93;44mA\x1b[1;1H");
  EXPECT_EQ(flushed(), "");
  setCell(11, 5, 'B', 0x1E);
  setCell(12, 5, 'C', 0x1E);
  conGotoXY(13, 5);
  EXPECT_EQ(flushed(), "\x1b[5;11HBC");  // colour and position carry on
}

// The busiest frame: every cell a three-byte glyph in a colour of its own
// (blinking, bright, background changing), and the bell.
TEST_F(Renderer, AFrameIsOneWriteHoweverMuchItHolds) {
  for (int y = 1; y <= kScreenRows; ++y)
    for (int x = 1; x <= kScreenColumns; ++x) setCell(x, y, 0xDB, static_cast<uint8_t>(0x80 | ((x + y) % 2 ? 0x7F : 0x08)));
  rendererInvalidate();
  rendererRingBell();
  writes = 0;
  const std::string frame = flushed();
  EXPECT_EQ(writes, 1);
  EXPECT_GT(frame.size(), 8192u * 3);  // several times what one write of a smaller buffer held
  EXPECT_EQ(count(frame, "\xe2\x96\x88"), kScreenColumns * kScreenRows);
}

TEST_F(Renderer, GlyphsAndColours) {
  struct Case {
    uint8_t ch, attr;
    std::string bytes;
  };
  const Case cases[] = {
      {0x01, 0x0A, "\x1b[0;92;40m\xe2\x98\xba"},     // smiley, light green on black
      {0x1A, 0x02, "\x1b[0;32;40m\xe2\x86\x92"},     // right arrow, green
      {0xDB, 0x4F, "\x1b[0;97;41m\xe2\x96\x88"},     // full block, white on red
      {0x82, 0x71, "\x1b[0;34;47m\xc3\xa9"},         // e acute, blue on light grey
      {0x00, 0x8C, "\x1b[0;91;40;5m "},              // blank, blinking light red
      {0x7F, 0x36, "\x1b[0;33;46m\xe2\x8c\x82"},     // house, brown on cyan
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    setCell(40, 12, c.ch, c.attr);
    EXPECT_EQ(flushed(), "\x1b[12;40H" + c.bytes + "\x1b[1;1H");
  }
}

TEST_F(Renderer, FullRedrawDrawsWhatFitsASmallTerminal) {
  sinkColumns = 40;
  sinkRows = 10;
  rendererNoteResize();
  conGotoXY(60, 20);  // off the small terminal
  const std::string all = flushed();
  EXPECT_EQ(all.find("\x1b[2J"), all.find("\x1b[H") + 3);
  EXPECT_EQ(count(all, "."), 400);
  EXPECT_NE(all.find("\x1b[?25l"), std::string::npos);
  setCell(41, 5, 'X', 0x07);
  setCell(5, 11, 'Y', 0x07);
  EXPECT_EQ(flushed(), "");
  setCell(40, 10, 'Z', 0x07);
  EXPECT_EQ(flushed(), "\x1b[10;40HZ");
}

TEST_F(Renderer, CursorVisibilityAndShape) {
  conSetCursorShape(0x2000);
  EXPECT_EQ(flushed(), "\x1b[?25l");
  conSetCursorShape(0x0007);
  EXPECT_EQ(flushed(), "\x1b[1 q\x1b[?25h");
  conSetCursorShape(0x0607);
  conGotoXY(3, 4);
  EXPECT_EQ(flushed(), "\x1b[4;3H\x1b[3 q");
}

TEST_F(Renderer, BellAndInvalidate) {
  conWriteChar('\a');
  EXPECT_EQ(flushed(), "\a");
  rendererInvalidate();
  EXPECT_EQ(count(flushed(), "."), 2000);
}

TEST_F(Renderer, EveryBellBeforeTheTextThatFollowsIt) {
  conGotoXY(1, 1);
  conWrite("\a\aX");
  EXPECT_EQ(flushed(), "\a\aX");
}

// At the end the cursor goes under the last row that shows something, so
// that no line feed scrolls the last screen away.
TEST_F(Renderer, ReleaseLeavesTheCursorUnderTheLastRowInUse) {
  struct Case {
    int lastRowInUse;  // rows below it are blank
    int terminalRows;
    const char* cursorMove;
  };
  for (const Case& c : {Case{25, 25, "\x1b[25;1H\r\n"}, Case{3, 25, "\x1b[4;1H"}, Case{0, 25, "\x1b[1;1H"},
                        Case{24, 24, "\x1b[24;1H\r\n"}, Case{23, 24, "\x1b[24;1H"}}) {
    SCOPED_TRACE(c.lastRowInUse);
    sinkRows = c.terminalRows;
    rendererAttach({fakeWrite, fakeSize});
    for (int y = c.lastRowInUse + 1; y <= kScreenRows; ++y)
      for (int x = 1; x <= kScreenColumns; ++x) setCell(x, y, ' ', 0x07);
    flushed();
    written.clear();
    rendererRelease(CursorAfterRelease::BelowScreen);
    EXPECT_EQ(written, std::string("\x1b[0m\x1b[?7h\x1b[?25h\x1b[0 q") + c.cursorMove);
    SetUp();
  }
  setCell(5, 25, ' ', 0x40);  // a blank with a background colour is in use
  for (int y = 1; y < kScreenRows; ++y)
    for (int x = 1; x <= kScreenColumns; ++x) setCell(x, y, ' ', 0x07);
  for (int x = 1; x <= kScreenColumns; ++x)
    if (x != 5) setCell(x, 25, ' ', 0x07);
  flushed();
  written.clear();
  rendererRelease(CursorAfterRelease::BelowScreen);
  EXPECT_NE(written.find("\x1b[25;1H\r\n"), std::string::npos);
}

}  // namespace
