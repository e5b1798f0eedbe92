#include <string>
#include <vector>

#include "door/drop_file_text.h"
#include "support/temp_dir.h"

namespace {

class NumberLineTest : public TempDirTest {};

struct NumberLineCase {
  const char* what;
  const char* content;
  std::vector<int32_t> numbers;  // number lines read one after the other
  const char* nextLine;          // the text line read after them
  int error;                     // the kept failure after the close
};

// Each number line is read as a drop-file reader reads it: the number, then
// a skip to the start of the next line.
TEST_F(NumberLineTest, WholePartOfEachNumberAndEveryLineEnd) {
  const NumberLineCase cases[] = {
      {"WWIV's seconds left", "   15286.00\nnext\n", {15286}, "next", 0},
      {"fraction dropped toward zero", "0.99\n-2.5\n+7.25\n", {0, -2, 7}, "", 0},
      {"largest whole part", "2147483647.99\n", {2147483647}, "", 0},
      {"CR LF", "38400\r\n1\r\nnext\r\n", {38400, 1}, "next", 0},
      {"LF", "38400\n1\nnext\n", {38400, 1}, "next", 0},
      {"stray CR before LF", "38400\r\n1\nnext\n", {38400, 1}, "next", 0},
      {"stray CR before CR LF", "38400\r\r\n1\r\r\r\nnext\r\n", {38400, 1}, "next", 0},
      {"a CR alone still ends a line", "5\r\rnext\n", {5}, "", 0},
      {"empty lines before the number", "\r\n\n12.50\nnext", {12}, "next", 0},
      {"number at the end of the file", "7.5", {7, 0}, "", 0},
      {"whole part past 32 bits", "2147483648.0\n", {0}, "", dos_error::kInvalidNumber},
      {"point without fraction", "12.\n", {0}, "", dos_error::kInvalidNumber},
      {"point without whole part", ".5\n", {0}, "", dos_error::kInvalidNumber},
      {"two points", "1.2.3\n", {0}, "", dos_error::kInvalidNumber},
      {"comma", "1,5\n", {0}, "", dos_error::kInvalidNumber},
      {"exponent", "1e5\n", {0}, "", dos_error::kInvalidNumber},
      {"letters after the fraction", "12.5x\n", {0}, "", dos_error::kInvalidNumber},
      {"a word", "Sysop\n", {0}, "", dos_error::kInvalidNumber},
  };
  for (const NumberLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("DROP.TXT", c.content);
    TextFile file;
    textOpenRead(file, "DROP.TXT");
    ASSERT_EQ(ioResult(), 0);
    for (int32_t expected : c.numbers) EXPECT_EQ(readNumberLine(file), expected);
    EXPECT_EQ(readTextLine(file), c.nextLine);
    textClose(file);
    EXPECT_EQ(ioResult(), c.error);
  }
}

// The CRs before an LF are looked at ahead of the reading position, also
// where they cross the end of what the file's buffer holds.
TEST_F(NumberLineTest, CrsBeforeLfAcrossTheBufferEdge) {
  for (size_t padding = 505; padding < 515; ++padding) {
    SCOPED_TRACE(padding);
    writeFile("DROP.TXT", std::string(padding, 'x') + "\r\r\nnext\n");
    TextFile file;
    textOpenRead(file, "DROP.TXT");
    skipLines(file, 1);
    EXPECT_EQ(readTextLine(file), "next");
    textClose(file);
    EXPECT_EQ(ioResult(), 0);
  }
}

}  // namespace
