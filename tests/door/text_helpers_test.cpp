/*
 * Checks the small helpers that turn text into numbers and strip blanks. Text that is no whole
 * number becomes 0 without an error, so a caller cannot tell it from a real 0.
 */
#include <gtest/gtest.h>

#include "door/drop_files.h"
#include "door/whole_number.h"

// Leading blanks are accepted but trailing ones are not: "3 " gives 0. Values past 32 bits are
// held at the nearest limit.
TEST(WholeNumber, ConvertsOnlyWholeNumbers) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"5", 5},           {"  15", 15},        {"-1", -1},          {"+7", 7},
      {"19200", 19200},   {"", 0},             {" ", 0},            {"-", 0},
      {"/L", 0},          {"12a", 0},          {"3 ", 0},           {"1.5", 0},
      {"99999999999", 2147483647},             {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(wholeNumber(c.text), c.value) << '"' << c.text << '"';
}

// Cuts instead of holding: 65541 - 65536 = 5, and 40000 - 65536 = -25536.
TEST(WholeNumber, Low16KeepsTheLowBitsSigned) {
  EXPECT_EQ(low16(65541), 5);
  EXPECT_EQ(low16(40000), -25536);
  EXPECT_EQ(low16(-1), -1);
}

// Only spaces go; a NUL or tab at an end stays. The explicit lengths keep the NUL from ending the
// literal.
TEST(TrimBlanks, RemovesBlanksAtBothEndsOnly) {
  struct Case {
    std::string text, trimmed;
  } cases[] = {
      {"  19200 ", "19200"},
      {"JOHN SMITH               ", "JOHN SMITH"},
      {"     ", ""},
      {"", ""},
      {std::string("\0 A\t ", 5), std::string("\0 A\t", 4)},
      {std::string(255, 'x'), std::string(255, 'x')},
  };
  for (const Case& c : cases) {
    Str255 text(c.text);
    trimBlanks(text);
    EXPECT_EQ(text.str(), c.trimmed);
  }
}
