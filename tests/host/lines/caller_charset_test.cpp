#include "host/lines/caller_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string encode(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    uint8_t bytes[3];
    int n = callerEncodeUtf8(static_cast<uint8_t>(c), bytes);
    out.append(reinterpret_cast<char*>(bytes), n);
  }
  return out;
}

std::string toPlainTerminal(const std::string& cp437) {
  CallerUtf8Encoder encoder;
  std::string out;
  for (char c : cp437) {
    uint8_t bytes[CallerUtf8Encoder::kMaxOutput];
    int n = encoder.encode(static_cast<uint8_t>(c), bytes);
    out.append(reinterpret_cast<char*>(bytes), n);
  }
  return out;
}

std::string decode(const std::string& utf8) {
  CallerUtf8Decoder decoder;
  std::string out;
  for (char c : utf8) {
    int b = decoder.feed(static_cast<uint8_t>(c));
    if (b >= 0) out += static_cast<char>(b);
  }
  return out;
}

TEST(CallerCharset, ControlsAndAsciiPassGlyphsBecomeUtf8) {
  // ESC sequences, CR LF and BS must stay controls, not their CP437 pictures.
  EXPECT_EQ(encode("\x1b[1;31mA\r\n\b"), "\x1b[1;31mA\r\n\b");
  EXPECT_EQ(encode("\xFE \xC9\xCD\xBB"), "\u25A0 \u2554\u2550\u2557");
}

TEST(CallerCharset, IncomingUtf8BecomesCp437AndTheRestIsDropped) {
  EXPECT_EQ(decode("7\u00E9\u2554x"), "7\x82\xC9x");
  EXPECT_EQ(decode("a\u20ACb"), "ab");                 // no CP437 form
  EXPECT_EQ(decode("a\xC0\x8D" "b\x80\xFF" "c"), "abc");  // overlong CR, stray bytes
  EXPECT_EQ(decode("\xE2\x95" "5"), "5");             // a character cut short
}

TEST(CallerCharset, FormFeedClearsAndHomesOnAPlainTerminal) {
  struct Case {
    std::string sent, expected;
  } cases[] = {
      {"x\x0Cy", "x\x1B[2J\x1B[Hy"},            // FF clears as on a BBS terminal
      {"\x1B[2J\x1B[Hab", "\x1B[2J\x1B[Hab"},    // the door homes after its own clears
      {"\x1B[0;1;37;40m\x1B[23;1H", "\x1B[0;1;37;40m\x1B[23;1H"},  // other sequences untouched
      {"\x1B\x0C", "\x1B\x0C"},                    // FF right after ESC is a glyph, not a clear
      {"\x1B[2J\x0C", "\x1B[2J\x1B[2J\x1B[H"},     // a sequence's final byte ends it
      {"\xDB", "\xE2\x96\x88"},
  };
  for (const Case& c : cases) EXPECT_EQ(toPlainTerminal(c.sent), c.expected) << c.sent;
}

}  // namespace
