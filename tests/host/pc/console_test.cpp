/*
 * Writes through the console calls and then reads the cells of video memory, so both the
 * characters and their attributes are checked. The window, cursor and current attribute are
 * global; the fixture sets a known state before each test and restores the window and attribute
 * afterwards. Console calls take positions relative to the window, while the cell helpers take
 * screen positions, both counted from 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/keys.h"
#include "host/pc/console.h"
#include "host/pc/keyboard.h"
#include "host/pc/video.h"

namespace {

char cellChar(int x, int y) { return static_cast<char>(videoMemory[videoOffset(x, y)]); }
// A cell is two bytes, the character first and its attribute right after it.
uint8_t cellAttr(int x, int y) { return videoMemory[videoOffset(x, y) + 1]; }

// Includes both x1 and x2.
std::string screenText(int x1, int x2, int y) {
  std::string s;
  for (int x = x1; x <= x2; ++x) s += cellChar(x, y);
  return s;
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    conWindow(1, 1, kScreenColumns, kScreenRows);
    conAttr = 0x1E;
    // The background is dots in 0x07, while writing uses 0x1E. A cell blanked by the console thus
    // differs from an untouched one in both character and colour.
    for (int i = 0; i < kVideoBytes; i += 2) {
      videoMemory[i] = '.';
      videoMemory[i + 1] = 0x07;
    }
  }
  void TearDown() override {
    conWindow(1, 1, kScreenColumns, kScreenRows);
    conAttr = 7;
  }
};

TEST_F(Console, ControlCharactersMoveTheCursorAndDrawNothing) {
  struct Case {
    const char* name;
    int startX;
    const char* bytes;
    int endX, endY;
  };
  const Case cases[] = {
      {"BEL stays", 5, "\a", 5, 3},
      {"BS moves left", 5, "\b", 4, 3},
      {"BS stops at the left edge", 1, "\b\b", 1, 3},
      {"CR to the left edge", 7, "\r", 1, 3},
      {"LF keeps the column", 7, "\n", 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts on row 3, so that a move up or down would show and the two rows checked below cover
    // the line feed.
    conGotoXY(c.startX, 3);
    conWrite(c.bytes);
    EXPECT_EQ(conWhereX(), c.endX);
    EXPECT_EQ(conWhereY(), c.endY);
    EXPECT_EQ(screenText(1, 10, 3), "..........");
    EXPECT_EQ(screenText(1, 10, 4), "..........");
  }
}

TEST_F(Console, BelIsCountedAsABeep) {
  const int before = conBeepCount();
  conWrite("\a\a");
  // Goes through the single-character call as well, so both ways of writing must count: two and
  // one make three.
  conWriteChar('\a');
  EXPECT_EQ(conBeepCount(), before + 3);
}

TEST_F(Console, TextTakesTheAttributeAndBsErasesNothing) {
  conGotoXY(3, 2);
  // The a lands in column 3 and b in 4; the backspace returns to 4 without erasing, and X replaces
  // the b. The cursor ends in 5, which is still untouched.
  conWrite("ab\bX");
  EXPECT_EQ(screenText(1, 5, 2), "..aX.");
  EXPECT_EQ(cellAttr(3, 2), 0x1E);
  EXPECT_EQ(cellAttr(5, 2), 0x07);
  EXPECT_EQ(conWhereX(), 5);
}

TEST_F(Console, TextWrapsAtTheRightEdgeAndScrollsOnlyTheWindow) {
  conWindow(10, 5, 14, 7);  // 5 columns, 3 rows
  // 17 letters fill three rows of five and leave two over. Reading columns 9 to 15 takes in one
  // dot on either side, which shows that the scroll stayed within the window.
  conWrite("abcdefghijklmnopq");
  // abcde and the first row scrolled away; the last row holds pq.
  EXPECT_EQ(screenText(9, 15, 5), ".fghij.");
  EXPECT_EQ(screenText(9, 15, 6), ".klmno.");
  EXPECT_EQ(screenText(9, 15, 7), ".pq   .");
  EXPECT_EQ(cellAttr(14, 7), 0x1E);
  EXPECT_EQ(screenText(9, 15, 4), ".......");
  EXPECT_EQ(screenText(9, 15, 8), ".......");
  EXPECT_EQ(conWhereX(), 3);
  EXPECT_EQ(conWhereY(), 3);
}

TEST_F(Console, WritingTheBottomRightCellScrollsAtOnce) {
  conWindow(1, 24, 80, 25);
  conGotoXY(79, 2);
  // A goes to column 79 and B to 80, the last cell of the window. The scroll follows without
  // waiting for another character, so the text is already on row 24.
  conWrite("AB");
  EXPECT_EQ(screenText(79, 80, 24), "AB");
  EXPECT_EQ(screenText(79, 80, 25), "  ");
  EXPECT_EQ(conWhereX(), 1);
  EXPECT_EQ(conWhereY(), 2);
  EXPECT_EQ(screenText(1, 3, 23), "...");
}

TEST_F(Console, LineFeedAtTheBottomRowScrollsWithABlankRow) {
  conWindow(1, 1, 80, 23);
  conGotoXY(1, 23);
  // The line feed scrolls but keeps the column, so the cursor stays at 5, just behind the text.
  conWrite("last\n");
  EXPECT_EQ(screenText(1, 5, 22), "last.");
  EXPECT_EQ(screenText(1, 5, 23), "     ");
  EXPECT_EQ(cellAttr(1, 23), 0x1E);
  EXPECT_EQ(screenText(1, 5, 24), ".....");
  EXPECT_EQ(conWhereX(), 5);
}

TEST_F(Console, InvalidWindowsAreIgnored) {
  conWindow(5, 5, 20, 10);
  conGotoXY(3, 3);
  // In order: left beyond right, top beyond bottom, column 0, column 81, row 26 and row 0. A
  // refused window must leave the old one and the cursor as they were.
  const int rejected[][4] = {{6, 5, 5, 10}, {5, 6, 20, 5}, {0, 1, 10, 10}, {1, 1, 81, 10},
                             {1, 1, 80, 26}, {1, 0, 80, 25}};
  for (const auto& r : rejected) {
    conWindow(r[0], r[1], r[2], r[3]);
    const ConsoleWindow w = conCurrentWindow();
    EXPECT_EQ(w.x1, 5);
    EXPECT_EQ(w.y1, 5);
    EXPECT_EQ(w.x2, 20);
    EXPECT_EQ(w.y2, 10);
    EXPECT_EQ(conWhereX(), 3);
    EXPECT_EQ(conWhereY(), 3);
  }
  conWindow(2, 3, 2, 3);  // a single cell is a window
  EXPECT_EQ(conCurrentWindow().x1, 2);
  // A new window puts the cursor in its top left cell, here the only one.
  EXPECT_EQ(conCursorOnScreen().x, 2);
  EXPECT_EQ(conCursorOnScreen().y, 3);
}

TEST_F(Console, PositionsOutsideTheWindowAreIgnored) {
  conWindow(11, 3, 20, 6);
  conGotoXY(10, 4);
  // Window position 10, 4 becomes 11 + 10 - 1 = 20 and 3 + 4 - 1 = 6 on the screen.
  EXPECT_EQ(conCursorOnScreen().x, 20);
  EXPECT_EQ(conCursorOnScreen().y, 6);
  // The window is 10 columns by 4 rows, so 11 and 5 are the first values past its edges.
  const int rejected[][2] = {{0, 1}, {1, 0}, {11, 1}, {1, 5}, {-3, 2}};
  for (const auto& p : rejected) {
    conGotoXY(p[0], p[1]);
    EXPECT_EQ(conWhereX(), 10);
    EXPECT_EQ(conWhereY(), 4);
  }
}

TEST_F(Console, ClearEolBlanksToTheWindowEdgeOnly) {
  conWindow(3, 2, 8, 4);
  // Column 4 of row 2 in this window is screen column 6 of row 3, so columns 6 to 8 are blanked
  // and 9 stays.
  conGotoXY(4, 2);
  conClearEol();
  EXPECT_EQ(screenText(1, 10, 3), ".....   ..");
  EXPECT_EQ(cellAttr(6, 3), 0x1E);
  EXPECT_EQ(cellAttr(5, 3), 0x07);
  EXPECT_EQ(conWhereX(), 4);
  EXPECT_EQ(conWhereY(), 2);
}

TEST_F(Console, ClearFillsTheWindowAndHomesTheCursor) {
  conWindow(3, 2, 4, 3);
  // Moves the cursor away from the corner first, or the check for homing would prove nothing.
  conGotoXY(2, 2);
  conClear();
  EXPECT_EQ(screenText(1, 5, 1), ".....");
  EXPECT_EQ(screenText(1, 5, 2), "..  .");
  EXPECT_EQ(screenText(1, 5, 3), "..  .");
  EXPECT_EQ(screenText(1, 5, 4), ".....");
  EXPECT_EQ(conWhereX(), 1);
  EXPECT_EQ(conWhereY(), 1);
}

TEST_F(Console, ReadLineEchoesEditsAndIgnoresExtendedKeys) {
  conGotoXY(1, 10);
  // The keys are queued before reading, since the line is read from the queue. The backspace
  // removes the b, and c takes its place on the screen.
  for (char c : std::string("ab\bc")) kbdQueuePush(c);
  // Both bytes of the extended key must be discarded; dropping just the 0 would put the scan code
  // into the line as a letter.
  kbdQueuePush(0);
  kbdQueuePush(scan::kF1);
  kbdQueuePush('d');
  kbdQueuePush('\r');
  EXPECT_EQ(conReadLine(), "acd");
  EXPECT_EQ(screenText(1, 4, 10), "acd.");
  EXPECT_EQ(conWhereX(), 1);
  // Enter moves to the start of the next row but is not part of the returned text.
  EXPECT_EQ(conWhereY(), 11);
  EXPECT_FALSE(kbdPressed());
}

}  // namespace
