/*
 * Runs the output core as on a local logon and judges each call by what it leaves behind: cells in
 * video memory, the attribute in conAttr, the cursor position or the beep count. The sequence
 * builder is judged by its returned string alone. The fixture gives each OutputTest a default
 * doorInfo and a cleared door screen. Both are global state, so within a test each call builds on
 * the colour and cursor left by the one before.
 */
#include "term/output.h"

#include <gtest/gtest.h>

#include <string>

#include "base/door_info.h"
#include "host/pc/console.h"
#include "host/pc/video.h"
#include "term/door_window.h"
#include "term/emulator.h"

namespace {

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doorInfo = DoorInfo{};
    clearedDoorScreen();
  }
  // Tests here turn ansi off or set a baud rate, and doorInfo outlives the fixture object.
  void TearDown() override { doorInfo = DoorInfo{}; }

  // A cell takes two bytes in video memory, the character first and its attribute right after.
  static char cellChar(int x, int y) { return static_cast<char>(videoMemory[videoOffset(x, y)]); }
  static uint8_t cellAttr(int x, int y) { return videoMemory[videoOffset(x, y) + 1]; }
};

TEST(AnsiColorSequence, BuildsResetBlinkBrightForegroundBackground) {
  struct Case {
    uint8_t attribute;
    const char* sequence;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},     {0x1E, "\x1b[0;1;33;44m"}, {0x8C, "\x1b[0;5;1;31;40m"},
      {0x00, "\x1b[0;30;40m"},     {0x61, "\x1b[0;34;43m"},   {0x34, "\x1b[0;31;46m"},
      {0xFF, "\x1b[0;5;1;37;47m"},
  };
  for (const Case& c : cases) EXPECT_EQ(ansiColorSequence(c.attribute), c.sequence) << int(c.attribute);
}

TEST_F(OutputTest, SetColorTakesBlinkFromTheHighBackgroundValues) {
  // Background 8 lands in the blink bit: 12 + 8 * 16 = 140 = 0x8C. Setting the two halves just
  // read back must not lose it.
  doorSetColor(12, 8);
  EXPECT_EQ(conAttr, 0x8C);
  EXPECT_EQ(doorForeground(), 12);
  EXPECT_EQ(doorBackground(), 8);
  doorSetColor(doorForeground(), doorBackground());
  EXPECT_EQ(conAttr, 0x8C);
  localSetColor(14, 1);
  EXPECT_EQ(conAttr, 0x1E);
}

TEST_F(OutputTest, AnsiOffWritesNoColourCursorOrClearSequences) {
  doorWrite("abc");
  doorInfo.ansi = false;
  conAttr = 0x1F;
  doorSetColor(4, 2);
  doorGotoXY(10, 10);
  EXPECT_EQ(conAttr, 0x1F);
  EXPECT_EQ(conWhereX(), 4);
  EXPECT_EQ(conWhereY(), 1);
  doorClearScreen();  // a form feed: still clears locally
  EXPECT_EQ(cellChar(1, 1), ' ');
  EXPECT_EQ(conWhereX(), 1);
  doorWriteLn("x");
  EXPECT_EQ(conWhereY(), 2);
  EXPECT_EQ(conAttr, 0x1F);
}

TEST_F(OutputTest, GotoTakesColumnFirst) {
  doorGotoXY(7, 3);
  EXPECT_EQ(conWhereX(), 7);
  EXPECT_EQ(conWhereY(), 3);
}

TEST_F(OutputTest, LineEndIsLightGreyAndTheColourReturns) {
  // At the window's last row the line end scrolls, and the new row takes the
  // line end's colour.
  doorGotoXY(1, 23);
  doorSetColor(15, 1);
  doorWriteLn("z");
  EXPECT_EQ(cellChar(1, 22), 'z');
  EXPECT_EQ(cellAttr(1, 22), 0x1F);
  EXPECT_EQ(cellAttr(1, 23), 0x07);
  EXPECT_EQ(conAttr, 0x1F);
  EXPECT_EQ(conWhereX(), 1);
  EXPECT_EQ(conWhereY(), 23);
}

TEST_F(OutputTest, LineEndColourIsTheOneAfterTheText) {
  doorSetColor(15, 1);
  // The embedded sequence changes the colour mid-text, so the line end returns to 0x4E, not to the
  // 0x1F set before the call.
  doorWriteLn(ansiColorSequence(0x4E) + "y");
  EXPECT_EQ(cellAttr(1, 1), 0x4E);
  EXPECT_EQ(conAttr, 0x4E);
  EXPECT_EQ(conWhereY(), 2);
}

TEST_F(OutputTest, BellBeepsLocallyOnlyOnALocalLogon) {
  const int before = conBeepCount();
  doorBell();
  EXPECT_EQ(conBeepCount(), before + 1);
  doorInfo.baudRate = 2400;
  doorBell();
  EXPECT_EQ(conBeepCount(), before + 1);
}

TEST_F(OutputTest, ClearScreenUsesTheCurrentColourAndHomesTheCursor) {
  doorWrite("abc");
  doorSetColor(14, 1);
  doorClearScreen();
  EXPECT_EQ(cellChar(1, 1), ' ');
  EXPECT_EQ(cellAttr(40, 12), 0x1E);
  EXPECT_EQ(conWhereX(), 1);
  EXPECT_EQ(conWhereY(), 1);
}

}  // namespace
