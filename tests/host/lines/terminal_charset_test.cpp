/*
 * Checks which character set is chosen for a caller from the terminal type it reports, and the
 * sentence that explains the choice. Names are matched without regard to case, and an unknown name
 * falls back to CP437.
 */
#include "host/lines/terminal_charset.h"

#include <gtest/gtest.h>

namespace {

struct TypeCase {
  const char* type;
  CallerCharset charset;
};

// Suffixes do not decide: ansi-256color stays CP437 although xterm-256color is UTF-8, and a
// prefixed name such as screen.xterm-256color is still recognised.
TEST(TerminalCharset, BbsTerminalsTakeCp437AndUnixTerminalsUtf8) {
  const TypeCase cases[] = {
      {"ansi", CallerCharset::Cp437},           {"ANSI-BBS", CallerCharset::Cp437},
      {"pcansi", CallerCharset::Cp437},         {"SYNCTERM", CallerCharset::Cp437},
      {"ansi-256color", CallerCharset::Cp437},  {"xterm", CallerCharset::Utf8},
      {"XTERM-256COLOR", CallerCharset::Utf8},  {"linux", CallerCharset::Utf8},
      {"screen.xterm-256color", CallerCharset::Utf8}, {"tmux-256color", CallerCharset::Utf8},
      {"vt100", CallerCharset::Utf8},           {"VT220", CallerCharset::Utf8},
      {"putty", CallerCharset::Utf8},           {"rxvt-unicode", CallerCharset::Utf8},
      {"dumb", CallerCharset::Cp437},           {"", CallerCharset::Cp437},
  };
  // The type is printed on failure, as the loop would otherwise not tell which row broke.
  for (const TypeCase& c : cases) EXPECT_EQ(charsetForTerminalType(c.type).charset, c.charset) << c.type;
}

TEST(TerminalCharset, TheReasonNamesTheTypeOrItsAbsence) {
  EXPECT_EQ(charsetForTerminalType("SYNCTERM").reason, "CP437: terminal type \"SYNCTERM\" is a BBS terminal");
  EXPECT_EQ(charsetForTerminalType("xterm").reason, "UTF-8: terminal type \"xterm\" is a Unix terminal");
  // The reason quotes the name as it was given, even when it is unknown.
  EXPECT_EQ(charsetForTerminalType("wyse60").reason, "CP437: terminal type \"wyse60\" is not known");
  EXPECT_EQ(charsetWithoutTerminalType().charset, CallerCharset::Cp437);
}

}  // namespace
