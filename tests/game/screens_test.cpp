// The game's fixed screens: frames, keypad, score frame, missed screen, block
// letters and the centred writers, read back from video memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/door_info.h"
#include "game/game_fixtures.h"
#include "game/screens.h"
#include "host/pc/console.h"

namespace {

// In an attribute the low four bits are the foreground and the next three the background: 0x19 is
// colour 9 on colour 1. Tests that care only about the background mask with 0x70.
constexpr uint8_t kLightBlueOnBlue = 0x19;
constexpr uint8_t kBlackOnBlue = 0x10;
constexpr uint8_t kWhiteOnBlue = 0x1F;
constexpr uint8_t kWhiteOnBlack = 0x0F;
constexpr uint8_t kLightGreyOnBlack = 0x07;
constexpr uint8_t kRedOnBlack = 0x04;

// Runs one drawing routine in a scenario of its own, after a local call has been started, and
// returns the screen and cursor it leaves behind.
ScenarioResult drawn(std::function<void()> draw) {
  Scenario s;
  s.entry = [draw] {
    startLocalCall("night owl");
    draw();
  };
  return runScenario(s);
}

// Expected characters of one row from a column on, with one attribute each.
struct Span {
  // Columns and rows count from 1, as on the 80-column screen.
  int column;
  std::string chars;  // CP437 bytes
  uint8_t attr;
};

void expectSpans(const Screen& screen, int row, const std::vector<Span>& spans) {
  for (const Span& span : spans)
    for (size_t i = 0; i < span.chars.size(); ++i) {
      int x = span.column + static_cast<int>(i);
      // Both sides are cast because a plain char may be signed. A frame character such as 0xCD
      // then compares, and prints on failure, as a number from 0 to 255.
      EXPECT_EQ(static_cast<uint8_t>(screen.ch(x, row)), static_cast<uint8_t>(span.chars[i]))
          << "column " << x << " row " << row << "\n" << screenText(screen);
      EXPECT_EQ(screen.attr(x, row), span.attr) << "column " << x << " row " << row;
    }
}

// Takes a string rather than a char so that its result joins directly with the literals in the
// spans. A count of 0 gives an empty string.
std::string times(const char* c, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += c;
  return out;
}

// Every row of the area holds something, and nothing of the word lies
// beside it; the top row is red on black and the band black on blue.
void expectBlockWord(const Screen& screen, int firstRow, int firstColumn, int lastColumn, int besideFrom,
                     int besideTo) {
  // A block word is four rows high, so one starting on row 2 ends on row 5.
  for (int row = firstRow; row < firstRow + 4; ++row) {
    int inked = 0;
    for (int x = firstColumn; x <= lastColumn; ++x) inked += screen.ch(x, row) != ' ';
    EXPECT_GT(inked, 0) << "row " << row << "\n" << screenText(screen);
    for (int x = besideFrom; x <= besideTo; ++x)
      if (x < firstColumn || x > lastColumn) {
        EXPECT_EQ(screen.ch(x, row), ' ') << "column " << x << " row " << row << "\n" << screenText(screen);
      }
  }
  for (int x = firstColumn; x <= lastColumn; ++x) {
    // A blank shows no foreground colour, so the red is checked only where a character stands. The
    // band on the last row is checked in every column, since its blue background shows under
    // blanks too.
    if (screen.ch(x, firstRow) != ' ') {
      EXPECT_EQ(screen.attr(x, firstRow), kRedOnBlack) << "column " << x;
    }
    EXPECT_EQ(screen.attr(x, firstRow + 3), kBlackOnBlue) << "column " << x;
  }
}

TEST(Screens, BannerFillsRowsTwoToFiveWithinItsColumnsAndRowOneStaysBlank) {
  ScenarioResult r = drawn(drawBanner);
  EXPECT_EQ(r.screen.row(1), std::string(80, ' '));
  expectBlockWord(r.screen, 2, 4, 75, 1, 80);
}

TEST(Screens, MenuFrameIsARaisedPanelAroundASunkenInterior) {
  // Light edges at the top and left with dark ones at the bottom and right make the outer frame
  // look raised. The inner frame has the two colours the other way round, which makes the interior
  // look sunken.
  ScenarioResult r = drawn(drawMenuFrame);
  const Screen& s = r.screen;
  const std::string blanks18(18, ' ');
  // The corner is in column 19, the 41 bars fill 20 to 60 and the right corner is in 61. The inner
  // frame starts in 21, with 37 bars in 22 to 58 and its corner in 59.
  expectSpans(s, 8, {{1, blanks18, kLightGreyOnBlack},
                     {19, "\xC9" + times("\xCD", 41), kLightBlueOnBlue},
                     {61, "\xBB", kBlackOnBlue}});
  expectSpans(s, 9, {{19, "\xBA", kLightBlueOnBlue},
                     {21, "\xC9" + times("\xCD", 37), kBlackOnBlue},
                     {59, "\xBB", kLightBlueOnBlue},
                     {61, "\xBA", kBlackOnBlue}});
  for (int row = 10; row <= 18; ++row)
    expectSpans(s, row, {{1, blanks18, kLightGreyOnBlack},
                         {19, "\xBA", kLightBlueOnBlue},
                         {21, "\xBA", kBlackOnBlue},
                         {22, std::string(37, ' '), kWhiteOnBlue},
                         {59, "\xBA", kLightBlueOnBlue},
                         {61, "\xBA", kBlackOnBlue}});
  expectSpans(s, 19, {{19, "\xBA", kLightBlueOnBlue},
                      {21, "\xC8", kBlackOnBlue},
                      {22, times("\xCD", 37) + "\xBC", kLightBlueOnBlue},
                      {61, "\xBA", kBlackOnBlue}});
  expectSpans(s, 20, {{1, blanks18, kLightGreyOnBlack},
                      {19, "\xC8", kLightBlueOnBlue},
                      {20, times("\xCD", 41) + "\xBC", kBlackOnBlue}});
  // Columns 20 and 60 are the one-column gaps between the two frames.
  for (int row = 9; row <= 19; ++row) {
    EXPECT_EQ(s.ch(20, row), ' ') << row;
    EXPECT_EQ(s.ch(60, row), ' ') << row;
  }
  // Whatever the foreground, the panel's background must be blue throughout, including the gaps
  // that the spans do not list.
  for (int row = 8; row <= 20; ++row)
    for (int x = 19; x <= 61; ++x) EXPECT_EQ(s.attr(x, row) & 0x70, 0x10) << x << "," << row;
  EXPECT_EQ(s.text(1, 80, 21), std::string(80, ' '));
  EXPECT_EQ(r.cursorX, 1);
  EXPECT_EQ(r.cursorY, 22);
}

TEST(Screens, BoardIsAGridOfNineSunkenKeysWithBlackFaces) {
  ScenarioResult r = drawn(drawBoard);
  const Screen& s = r.screen;
  // Each key is 13 columns wide. Three keys and two dividers make 3 * 13 + 2 = 41 columns, which
  // puts the vertical lines in 19, 33, 47 and 61.
  const std::string field = times("\xCD", 13);
  expectSpans(s, 8, {{19, "\xC9" + field + "\xCB" + field + "\xCB" + field, kLightBlueOnBlue},
                     {61, "\xBB", kBlackOnBlue}});
  expectSpans(s, 12, {{19, "\xCC", kLightBlueOnBlue}, {20, field + "\xCE" + field + "\xCE" + field + "\xB9", kBlackOnBlue}});
  expectSpans(s, 16, {{19, "\xCC", kLightBlueOnBlue}, {20, field + "\xCE" + field + "\xCE" + field + "\xB9", kBlackOnBlue}});
  expectSpans(s, 20, {{19, "\xC8", kLightBlueOnBlue}, {20, field + "\xCA" + field + "\xCA" + field + "\xBC", kBlackOnBlue}});
  // Key faces sit on the middle row of each key, so the three rows around 10, 14 and 18 cover
  // everything between the grid lines on rows 8, 12, 16 and 20.
  for (int faceRow : {10, 14, 18}) {
    for (int row = faceRow - 1; row <= faceRow + 1; ++row) {
      expectSpans(s, row, {{1, std::string(18, ' '), kLightGreyOnBlack},
                           {19, "\xBA", kLightBlueOnBlue},
                           {33, "\xBA", kBlackOnBlue},
                           {47, "\xBA", kBlackOnBlue},
                           {61, "\xBA", kBlackOnBlue}});
    }
    // These are the middle columns of the keys: 20 to 32 centre on 26, and the others follow 14
    // columns apart. The small frame is dark at the top and left and light at the bottom and
    // right, so the key looks sunken.
    for (int c : {26, 40, 54}) {
      expectSpans(s, faceRow - 1, {{c - 1, "\xDA\xC4", kBlackOnBlue}, {c + 1, "\xBF", kLightBlueOnBlue}});
      expectSpans(s, faceRow, {{c - 1, "\xB3", kBlackOnBlue}, {c, " ", kWhiteOnBlack}, {c + 1, "\xB3", kLightBlueOnBlue}});
      expectSpans(s, faceRow + 1, {{c - 1, "\xC0", kBlackOnBlue}, {c, "\xC4\xD9", kLightBlueOnBlue}});
    }
  }
  // Blanks everywhere else inside the grid: eight frame characters for each
  // of the nine keys, two grid lines of 41 and the two dividers on nine rows.
  int inked = 0;
  for (int row = 9; row <= 19; ++row)
    for (int x = 20; x <= 60; ++x) inked += s.ch(x, row) != ' ';
  // This comes to 72 + 82 + 18 = 172. The crossings are counted with the two grid lines, so the
  // dividers add only the nine rows between them.
  EXPECT_EQ(inked, 9 * 8 + 2 * 41 + 2 * 9) << screenText(s);
  for (int row = 8; row <= 20; ++row)
    for (int x = 19; x <= 61; ++x)
      if (!((x == 26 || x == 40 || x == 54) && (row == 10 || row == 14 || row == 18))) {
        EXPECT_EQ(s.attr(x, row) & 0x70, 0x10) << x << "," << row;
      }
  EXPECT_EQ(r.cursorX, 1);
  EXPECT_EQ(r.cursorY, 22);
}

TEST(Screens, ScoreFrameHasHeadingsRedBarsKeyLineAndTopTen) {
  ScenarioResult r = drawn(drawScoreFrame);
  const Screen& s = r.screen;
  expectSpans(s, 7, {{25, "USERNAME", kWhiteOnBlack}, {50, "SCORE", kWhiteOnBlack}});
  // The half blocks run from column 24 to 55, the full width of the frame including both side
  // bars.
  expectSpans(s, 8, {{24, times("\xDC", 32), kRedOnBlack}});
  for (int row = 9; row <= 20; ++row) {
    EXPECT_EQ(s.ch(24, row), ' ');
    // The side bars are spaces on a red background, so only the background bits are compared.
    EXPECT_EQ(s.attr(24, row) & 0x70, 0x40) << row;
    EXPECT_EQ(s.ch(55, row), ' ');
    EXPECT_EQ(s.attr(55, row) & 0x70, 0x40) << row;
  }
  for (int row = 9; row <= 19; ++row) EXPECT_EQ(s.text(25, 54, row), std::string(30, ' ')) << row;
  expectSpans(s, 20, {{25, times("\xDC", 30), kRedOnBlack}});
  expectSpans(s, 21, {{33, "(PRESS ENTER)", kWhiteOnBlack}});
  // Three block letters of four rows each stand on either side, on rows 8 to 11, 13 to 16 and 18
  // to 21. The ranges beside them stop at columns 23 and 56, because the red bars in 24 and 55 are
  // not blank.
  for (int letterRow : {8, 13, 18}) {
    expectBlockWord(s, letterRow, 11, 18, 1, 23);
    expectBlockWord(s, letterRow, 60, 68, 56, 80);
  }
  for (int gapRow : {12, 17}) {
    EXPECT_EQ(s.text(1, 23, gapRow), std::string(23, ' '));
    EXPECT_EQ(s.text(56, 80, gapRow), std::string(25, ' '));
  }
  EXPECT_EQ(r.cursorX, 1);
  EXPECT_EQ(r.cursorY, 23);
}

TEST(Screens, MissedScreenShowsYouMissedAndTheKeyLine) {
  ScenarioResult r = drawn(drawMissedScreen);
  const Screen& s = r.screen;
  // The two words take rows 10 to 13 and 16 to 19; these are blank rows above, between and below
  // them.
  for (int row : {6, 7, 8, 9, 14, 15, 20, 22}) EXPECT_EQ(s.row(row), std::string(80, ' ')) << row;
  expectBlockWord(s, 10, 28, 49, 1, 80);
  expectBlockWord(s, 16, 15, 64, 1, 80);
  expectSpans(s, 21, {{33, "(PRESS ENTER)", kWhiteOnBlack}});
  EXPECT_EQ(r.cursorX, 1);
  EXPECT_EQ(r.cursorY, 23);
}

TEST(Screens, CentredLinesLandOnTheirColumnsWithTheirColoursAndNoCodes) {
  struct Case {
    const char* text;
    int first;
  };
  // The first column is 41 less half the length, rounded down: 16 characters start at 41 - 8 = 33,
  // and 23 characters at 41 - 11 = 30. The last case holds what looks like a colour code, and all
  // four of its characters must appear as plain text.
  for (Case c : {Case{"-=OPTIONS MENU=-", 33}, Case{"(1) Product Information", 30}, Case{"-=TOLLBURY=-", 35},
                 Case{"Harbor Softlabs", 34}, Case{"a`4b", 39}}) {
    // Both writers must leave the same line behind; the order in which they write cannot be seen
    // in the finished screen.
    for (bool reverse : {false, true}) {
      std::string text = c.text;
      ScenarioResult r = drawn([text, reverse] {
        if (reverse)
          centerTextReverse(12, text, "`B1`%");
        else
          centerText(12, text, "`B1`%");
      });
      expectSpans(r.screen, 12, {{c.first, text, kWhiteOnBlue}});
      // Blanks on both sides show that no character of the colour argument was printed next to the
      // text.
      EXPECT_EQ(r.screen.ch(c.first - 1, 12), ' ');
      EXPECT_EQ(r.screen.ch(c.first + static_cast<int>(text.size()), 12), ' ');
    }
  }
}

TEST(Screens, WithoutAnsiTheReverseWriterComesOutBackwards) {
  ScenarioResult r = drawn([] {
    // Set after startLocalCall(), so the call itself starts as usual and just the writers see the
    // change.
    doorInfo.ansi = false;
    conGotoXY(1, 5);
    centerText(12, "abc", "`B1`%");
    centerTextReverse(12, "xyz", "`B1`%");
  });
  // Without ANSI neither writer moves to row 12 or centres anything. Both carry on from the cursor
  // on row 5, and the second sends its last character first.
  EXPECT_EQ(r.screen.text(1, 6, 5), "abczyx");
}

}  // namespace
