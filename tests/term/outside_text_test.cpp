/*
 * Feeds text with backtick colour codes to the converter and compares both its results: the
 * returned bytes and the colour it updates in place.
 */
#include "term/outside_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Outside text as ANSI bytes for a screen written elsewhere (a bulletin).
TEST(OutsideTextAnsi, ColourCodesBecomeSequencesAndNothingElseActs) {
  struct Case {
    const char* what;
    std::string text;
    Attribute before;
    std::string bytes;
    Attribute after;
  };
  // First row traced: from 0x07, `4 replaces the foreground (0x04), then `B1 the background
  // (0x14), each leaving the other half alone.
  const Case cases[] = {
      {"each half from the last", "`4A`B1B", 0x07, "\x1b[0;31;40mA\x1b[0;31;44mB", 0x14},
      {"blink stays with a background", "`b7`^x", 0x8F, "\x1b[0;5;1;37;47m\x1b[0;5;30;47mx", 0xF0},
      {"other codes as characters", "`*`PA`UN`BU`TM`", 0x07, "`*`PA`UN`BU`TM`", 0x07},
      {"control bytes as ?", "x\x1b[2J\x07\x7F", 0x07, "x?[2J??", 0x07},
      {"CP437 as it stands", "\x80\xFE\xFF", 0x07, "\x80\xFE\xFF", 0x07},
  };
  for (const Case& c : cases) {
    Attribute colour = c.before;
    EXPECT_EQ(outsideTextAnsi(c.text, colour), c.bytes) << c.what;
    EXPECT_EQ(colour, c.after) << c.what;
  }
}

}  // namespace
