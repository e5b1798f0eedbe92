/*
 * Feeds text and escape sequences to the local terminal emulator and checks the cursor, the cells
 * and the current colour. A sequence under way is kept in the global escapeBuffer until its final
 * byte, so it may arrive in one write or in many; the sequence table runs every case both ways.
 * The fixture resets the screen, the emulator and the saved cursor position before each test.
 * Colour tests compare conAttr, and the remaining ones cover the buffer's capacity and the parsing
 * of numbers.
 */
#include "term/emulator.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/pc/console.h"
#include "host/pc/video.h"
#include "term/door_window.h"
#include "term/output.h"

namespace {

constexpr char kEsc = 0x1B;

class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearedDoorScreen();
    // The saved position is a global that outlives a test; at 1,1 a restore without a save goes to
    // the top left, as one of the cases expects.
    savedRow = 1;
    savedColumn = 1;
  }

  static char cellChar(int x, int y) { return static_cast<char>(videoMemory[videoOffset(x, y)]); }
  static uint8_t cellAttr(int x, int y) { return videoMemory[videoOffset(x, y) + 1]; }
  static std::string rowText(int x1, int x2, int y) {
    std::string text;
    for (int x = x1; x <= x2; ++x) text += cellChar(x, y);
    return text;
  }
};

std::string esc(const std::string& rest) { return std::string(1, kEsc) + rest; }

// A case gives the cursor before and after together with the first eight cells of row 1, where
// text drawn by mistake at the top left would show.
struct SequenceCase {
  const char* name;
  int startX, startY;
  std::string prefill;  // written at row 1 column 1 before the start position is taken
  std::string input;
  int endX, endY;
  std::string row1;  // columns 1-8 of row 1 afterwards
};

// A move that would leave the window is dropped, not shortened: up 3 from row 2 stays on row 2.
// Targets keep their low eight bits, so up 259 from row 5 is -254 and lands on row 2, and numbers
// wrap at 65536, so 65541 is row 5. A semicolon straight after the bracket ends the sequence and
// "5H" is drawn as text. An escape not followed by a bracket is drawn as a glyph, along with a
// next byte such as "x" or the form feed.
const SequenceCase kSequenceCases[] = {
    {"RowAndColumn", 10, 10, "", esc("[23;1H"), 1, 23, "        "},
    {"RowOnly", 10, 10, "", esc("[5H"), 1, 5, "        "},
    {"RowSemicolonNoColumn", 10, 10, "", esc("[5;H"), 10, 10, "        "},
    {"HomeH", 10, 10, "", esc("[H"), 1, 1, "        "},
    {"HomeF", 10, 10, "", esc("[F"), 1, 1, "        "},
    {"PositionWithF", 1, 1, "", esc("[4;7F"), 7, 4, "        "},
    {"SemicolonBreaksBracket", 1, 1, "", esc("[;5H"), 3, 1, "5H      "},
    {"DoubledEscapeThenHome", 3, 1, "", esc("") + esc("[H"), 1, 1, "  \x1b     "},
    {"EscapeThenLetter", 1, 1, "", esc("x"), 3, 1, "\x1bx      "},
    {"EscapeThenFormFeedDrawsGlyph", 4, 1, "abc", esc("\x0c"), 6, 1, "abc\x1b\x0c   "},
    {"UpOutsideWindowIgnored", 4, 2, "", esc("[3A"), 4, 2, "        "},
    {"UpInsideWindow", 4, 5, "", esc("[3A"), 4, 2, "        "},
    {"UpByOne", 4, 5, "", esc("[A"), 4, 4, "        "},
    {"DownByOne", 4, 5, "", esc("[B"), 4, 6, "        "},
    {"DownPastBottomIgnored", 4, 22, "", esc("[2B"), 4, 22, "        "},
    {"RightByTwoOnlyFirstNumberCounts", 4, 5, "", esc("[2;9C"), 6, 5, "        "},
    {"RightPastEdgeIgnored", 79, 5, "", esc("[C") + esc("[C"), 80, 5, "        "},
    {"LeftByOne", 4, 5, "", esc("[D"), 3, 5, "        "},
    {"LeftToColumnZeroIgnored", 4, 5, "", esc("[4D"), 4, 5, "        "},
    {"TargetKeepsLowEightBits", 4, 5, "", esc("[259A"), 4, 2, "        "},
    {"NumberWrapsAtSixteenBits", 1, 1, "", esc("[65541;3H"), 3, 5, "        "},
    {"ClearToEndOfLine", 3, 1, "abcdef", esc("[K"), 3, 1, "ab      "},
    {"EraseLineWithParameterIgnored", 3, 1, "abcdef", esc("[2K"), 3, 1, "abcdef  "},
    {"EraseDisplayWithoutTwoIgnored", 3, 1, "abcdef", esc("[J") + esc("[0J") + esc("[1J"), 3, 1, "abcdef  "},
    {"EraseDisplay", 3, 4, "abcdef", esc("[2J"), 1, 1, "        "},
    {"FormFeedClears", 3, 4, "abcdef", "\x0c", 1, 1, "        "},
    {"CursorQueryDrawsNothing", 3, 1, "", esc("[6n"), 3, 1, "        "},
    {"UnknownFinalsDropped", 3, 1, "", esc("[m") + esc("[1s") + esc("[Z"), 3, 1, "        "},
    {"TabFromColumnOne", 1, 1, "", "\t", 9, 1, "        "},
    {"TabFromColumnEight", 8, 1, "abcdefg", "\tx", 10, 1, "abcdefg "},
    {"TabAtRightEdgeWraps", 80, 3, "", "\t", 1, 4, "        "},
    {"BackspaceAtColumnOne", 1, 1, "", "\b", 1, 1, "        "},
    {"BackspaceErases", 4, 1, "abc", "\b", 3, 1, "ab      "},
    {"DeleteErases", 4, 1, "abc", "\x7f\x7f", 2, 1, "a       "},
    {"NulIgnored", 1, 1, "", std::string("a\0b", 3), 3, 1, "ab      "},
    {"SaveAndRestore", 5, 6, "", esc("[s") + "hello" + esc("[10;20H") + esc("[u"), 5, 6, "        "},
    {"RestoreBeforeSave", 5, 6, "", esc("[u"), 1, 1, "        "},
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// The flag chooses between one write of the whole input and one write for each byte.
class SequenceTable : public EmulatorTest, public ::testing::WithParamInterface<std::tuple<SequenceCase, bool>> {};

TEST_P(SequenceTable, MovesCursorAndDrawsAsExpected) {
  const auto& [c, byteByByte] = GetParam();
  // The prefill is written from the top left, where the fixture leaves the cursor; the start
  // position has to be set after it.
  localWrite(c.prefill);
  conGotoXY(c.startX, c.startY);
  if (byteByByte) {
    // Nothing but the emulator's own state links these calls, so a sequence that was judged within
    // one write would fail here.
    for (char ch : c.input) localWrite(Str255::ofChar(ch));
  } else {
    localWrite(c.input);
  }
  EXPECT_EQ(conWhereX(), c.endX);
  EXPECT_EQ(conWhereY(), c.endY);
  EXPECT_EQ(rowText(1, 8, 1), c.row1);
  // Each case must leave the buffer empty, or the next text would be swallowed as part of an old
  // sequence.
  EXPECT_EQ(escapeBuffer.length(), 0);
}

INSTANTIATE_TEST_SUITE_P(Emulator, SequenceTable,
                         ::testing::Combine(::testing::ValuesIn(kSequenceCases), ::testing::Bool()),
                         [](const auto& info) {
                           // Test names must be unique, so the two ways of writing a case get
                           // different endings.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Split" : "_Whole");
                         });

TEST_F(EmulatorTest, ClearsUseCurrentColourAndSpareRowsOutsideTheWindow) {
  // The window is opened to row 25 just to place the text below the door's rows, then narrowed so
  // that the clears should not reach it.
  conWindow(1, 1, 80, 25);
  conGotoXY(1, 24);
  localWrite("status");
  conWindow(1, 1, 80, 23);
  for (const std::string& clear : {esc("[2J"), std::string("\x0c")}) {
    localWrite("text");
    conAttr = 0x1E;
    localWrite(clear);
    EXPECT_EQ(cellChar(1, 1), ' ');
    EXPECT_EQ(cellAttr(1, 1), 0x1E);
    EXPECT_EQ(cellAttr(80, 23), 0x1E);
    EXPECT_EQ(rowText(1, 6, 24), "status");
  }
}

struct ColourCase {
  uint8_t before;
  std::string input;
  uint8_t after;
};

TEST_F(EmulatorTest, ColourParameters) {
  // Parameters act from left to right. In "0;5;1;31;40" the 0 resets to 07, 5 adds 80, 1 adds 08
  // and ANSI red 31 is PC colour 4, giving 8C. In "1;;5" the empty one resets what the 1 did, and
  // 5 then makes 87.
  const ColourCase cases[] = {
      {0x00, esc("[0;1;33;44m"), 0x1E},
      {0x00, esc("[0;5;1;31;40m"), 0x8C},
      {0x0F, esc("[34m"), 0x09},     // bright bit kept
      {0x9F, esc("[42m"), 0xAF},     // blink bit kept
      {0x1E, esc("[1;;5m"), 0x87},   // empty parameter is 0
      {0x1E, esc("[99;2;38m"), 0x1E},
      {0x1E, esc("[m"), 0x1E},       // no parameters: no effect
  };
  for (const ColourCase& c : cases) {
    conAttr = c.before;
    localWrite(c.input);
    EXPECT_EQ(conAttr, c.after) << c.input.substr(1);
  }
  // The colour left by the last sequence must also be the one used for drawing.
  localWrite("x");
  EXPECT_EQ(cellAttr(1, 1), conAttr);
}

TEST_F(EmulatorTest, EveryAttributeRoundTripsThroughItsSequence) {
  for (int a = 0; a < 256; ++a) {
    // Starts from the opposite of every bit, so a sequence that left any part of the attribute
    // alone would fail.
    conAttr = static_cast<uint8_t>(~a);
    localWrite(ansiColorSequence(static_cast<uint8_t>(a)));
    ASSERT_EQ(conAttr, a) << "attribute " << a;
  }
}

TEST_F(EmulatorTest, EscapeBufferNeverPassesItsCapacity) {
  localWrite(esc("["));
  for (int i = 0; i < 400; ++i) {
    // The semicolons start at the second byte because one directly after the bracket would end the
    // sequence at once. The 400 bytes are more than the buffer holds; those past 255 are dropped,
    // neither stored nor drawn, and the final "m" still ends the sequence.
    emulatorPutChar(i % 7 == 1 ? ';' : '1');
    ASSERT_LE(escapeBuffer.length(), 255);
  }
  EXPECT_EQ(escapeBuffer.length(), 255);
  emulatorPutChar('m');
  EXPECT_EQ(escapeBuffer.length(), 0);
  EXPECT_EQ(conWhereX(), 1);
  EXPECT_EQ(cellChar(1, 1), ' ');
}

TEST(TakeNumber, ReadsLeadingDigitsAndWraps) {
  struct Case {
    const char* text;
    uint16_t number;
    const char* rest;
  } cases[] = {
      {"23;1H", 23, ";1H"}, {"H", 0, "H"}, {"65535m", 65535, "m"}, {"65536m", 0, "m"}, {"0007;", 7, ";"},
  };
  for (const Case& c : cases) {
    // Starts at 99 so that the 0 expected for a text without digits has to be set by the call.
    uint16_t number = 99;
    Str255 rest = takeNumber(c.text, number);
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

}  // namespace
