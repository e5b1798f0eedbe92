/*
 * Checks how coded text turns into characters and colours, by writing it to the console and
 * reading video memory back. The fixture clears the screen and the remembered colours before each
 * test; writeCoded then draws from the top left, written collects the cells up to the cursor and
 * attrAt gives the colour of one. The table covers the codes themselves, and the tests after it
 * the fields of doorInfo that codes insert. The last two tests cover small text helpers and need
 * no screen.
 */
#include "term/coded.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/door_info.h"
#include "host/pc/console.h"
#include "host/pc/video.h"
#include "term/door_window.h"
#include "term/emulator.h"

namespace {

class CodedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doorInfo = DoorInfo{};
    clearedDoorScreen();
    // The remembered colours start at 0 while the console itself stands at 0x07, so text before
    // any code is grey and the first background code on its own gives black text.
    codedForeground = 0;
    codedBackground = 0;
  }
  void TearDown() override { doorInfo = DoorInfo{}; }

  // What the text wrote from the top left, up to the cursor.
  static std::string written() {
    std::string text;
    // Counts cells from the top left, so it holds as long as nothing has scrolled: a cursor at
    // column 16 of row 4 means 3 * 80 + 15 = 255 characters. Cells are two bytes, the character
    // first and its attribute after it.
    const int end = (conWhereY() - 1) * 80 + conWhereX() - 1;
    for (int i = 0; i < end; ++i) text += static_cast<char>(videoMemory[i * 2]);
    return text;
  }
  static uint8_t attrAt(int index) { return videoMemory[index * 2 + 1]; }
};

struct CodedCase {
  const char* name;
  const char* text;
  const char* shown;
  const char* attrs;  // one hex digit pair per shown character ("" to skip)
};

// For the first row, background 1 with foreground 0 gives 10, and the later foreground code gives
// 1F. An accent that starts no complete code is written as it stands, and a doubled one writes a
// single accent.
const CodedCase kCodedCases[] = {
    {"BackgroundBeforeAnyForegroundIsBlack", "`B1x`%word", "xword", "10 1F 1F 1F 1F"},
    {"LowerCaseTwoLetterTokens", "`b4`1x", "x", "41"},
    {"ForegroundTable", "`2a`9b`0c`!d`@e`#f`$g`^h", "abcdefgh", "02 09 0A 0B 0C 0D 0E 00"},
    {"AccentBeforeNonCode", "`Zq` x", "`Zq` x", ""},
    {"AccentAtTheEnd", "ab`", "ab`", ""},
    {"CodeCutOffAtTheEnd", "ab`B", "ab`B", ""},
    {"DoubledAccentThenCode", "``1x", "`x", "07 01"},
    {"OneCharacterCodeThenLetters", "`1B0", "B0", "01 01"},
    {"BackgroundOutOfRangeIsText", "`B8", "`B8", ""},
};

void PrintTo(const CodedCase& c, std::ostream* os) { *os << c.name; }

class CodedTable : public CodedTest, public ::testing::WithParamInterface<CodedCase> {};

TEST_P(CodedTable, WritesTheShownTextInItsColours) {
  const CodedCase& c = GetParam();
  writeCoded(c.text);
  EXPECT_EQ(written(), c.shown);
  const std::string attrs = c.attrs;
  // Each pair takes three characters with its blank, so "07 01" has pairs at 0 and 3; an empty
  // text makes no checks.
  for (size_t i = 0; i * 3 < attrs.size(); ++i)
    EXPECT_EQ(attrAt(static_cast<int>(i)), std::stoi(attrs.substr(i * 3, 2), nullptr, 16)) << "character " << i;
}

INSTANTIATE_TEST_SUITE_P(Coded, CodedTable, ::testing::ValuesIn(kCodedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodedTest, ColourCodesRememberTheOtherHalf) {
  writeCoded("`B2`4");
  EXPECT_EQ(conAttr, 0x24);
  EXPECT_EQ(codedForeground, 4);
  EXPECT_EQ(codedBackground, 2);
}

TEST_F(CodedTest, EmptyCallerFieldsWriteTheirCodeInUpperCase) {
  // An empty caller field leaves its code visible, in upper case however it was typed, while the
  // empty board and sysop names between the bars leave nothing.
  writeCoded("`cf`PN`un`UA`uf|`BN`sn|");
  EXPECT_EQ(written(), "`CF`PN`UN`UA`UF||");
}

TEST_F(CodedTest, FieldsAreTrimmedAndInterpreted) {
  doorInfo.location = "Town   ";
  doorInfo.userName = "`4Red";
  // A field of blanks is not an empty one: it is trimmed away and its code does not appear either.
  doorInfo.alias = "   ";
  writeCoded("`CF|`UN|`UA|x");
  EXPECT_EQ(written(), "Town|Red||x");
  EXPECT_EQ(attrAt(5), 0x04);   // R
  EXPECT_EQ(attrAt(10), 0x04);  // x: the field's colour stays
  EXPECT_EQ(codedForeground, 4);
}

TEST_F(CodedTest, ProgramIdIsWrittenAsItStands) {
  doorInfo.programId = "`1Id  ";
  writeCoded("`ID|");
  EXPECT_EQ(written(), "`1Id  |");
}

// The caller's fields came from outside: only their colour codes act, and
// a macro in one is shown as its characters. The sysop's fields keep the
// whole language, nested one level deep.
TEST_F(CodedTest, CallerFieldsShowTheirCodesAndTheSysopsFieldsCarryThemOut) {
  doorInfo.alias = "A`UA`*";
  doorInfo.userName = "`2`UN";
  writeCoded("`UA|`UN|");
  EXPECT_EQ(written(), "A`UA`*|`UN|");
  EXPECT_EQ(attrAt(7), 0x02);  // the colour code acts

  // The clear also homes the cursor, without which written would include the first line again.
  conClear();
  doorInfo.userName = "Joe";
  doorInfo.sysopName = "`UN`1x";
  // The name contains its own code. The outer code inserts it, the inner one inserts it once more
  // as plain characters, and the "!" of each copy gives "!!"; the limit on nesting is what stops
  // it there.
  doorInfo.bbsName = "`BN!";
  writeCoded("`SN|`BN|");
  EXPECT_EQ(written(), "Joex|`BN!!|");
  EXPECT_EQ(attrAt(3), 0x01);
}

TEST_F(CodedTest, TextOfFullLengthIsWrittenWhole) {
  std::string text;
  // 255 characters are the most a Str255 holds, and here they wrap over four rows.
  for (int i = 0; i < 255; ++i) text += static_cast<char>('a' + i % 26);
  writeCoded(text);
  EXPECT_EQ(written(), text);
}

TEST_F(CodedTest, LineEndAfterCodedText) {
  writeCodedLn("`B1`%x");
  EXPECT_EQ(conWhereX(), 1);
  EXPECT_EQ(conWhereY(), 2);
  EXPECT_EQ(conAttr, 0x1F);
}

TEST(IntToStr, DecimalOfTheUnsignedSixteenBits) {
  // The value is taken modulo 65536, so -1 reads as 65535 and 65536 as 0.
  EXPECT_EQ(intToStr(0), "0");
  EXPECT_EQ(intToStr(7), "7");
  EXPECT_EQ(intToStr(2026), "2026");
  EXPECT_EQ(intToStr(65535), "65535");
  EXPECT_EQ(intToStr(-1), "65535");
  EXPECT_EQ(intToStr(65536), "0");
}

TEST(TrimTrailing, RemovesTrailingBlanksOnly) {
  EXPECT_EQ(trimTrailing("  "), "");
  EXPECT_EQ(trimTrailing(""), "");
  EXPECT_EQ(trimTrailing(" a "), " a");
  EXPECT_EQ(trimTrailing("a\t"), "a\t");
}

}  // namespace
