/*
 * Checks that Str255 cuts text at 255 characters and that upperCase leaves a high byte and an
 * accent as they are.
 */
#include <gtest/gtest.h>

#include "base/str255.h"

TEST(Str255, AppendBeyond255IsCut) {
  Str255 s = Str255::repeated('a', 250);
  s.append("0123456789");
  EXPECT_EQ(s.length(), 255);
  EXPECT_EQ(s.view().substr(250), "01234");
  s += Str255("more");
  EXPECT_EQ(s.length(), 255);
  EXPECT_EQ(Str255(std::string(300, 'x')).length(), 255);
}

TEST(Str255, UpperCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(upperCase(Str255("night owl \x81z`")), Str255("NIGHT OWL \x81Z`"));
}
