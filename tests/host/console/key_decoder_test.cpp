#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/console/key_decoder.h"
#include "host/console/key_terminfo.h"

namespace {

using Steps = std::vector<std::pair<int64_t, std::string>>;

void take(std::string& keys, const KeyCodes& codes) { keys.append(codes.code, codes.count); }

// Feeds each step's bytes at its time, ticking after each, then ticks at endMs.
std::string decode(KeyDecoder& decoder, const Steps& steps, int64_t endMs) {
  std::string keys;
  for (const auto& [atMs, bytes] : steps) {
    for (char b : bytes) take(keys, decoder.feed(static_cast<uint8_t>(b), atMs));
    take(keys, decoder.tick(atMs));
  }
  take(keys, decoder.tick(endMs));
  return keys;
}

std::string extended(int scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

KeyDecoder commonDecoder() {
  KeyDecoder d;
  d.addCommonSequences();
  return d;
}

TEST(KeyDecoder, BytesBecomePcKeys) {
  struct Case {
    std::string bytes;
    std::string keys;
  };
  const Case cases[] = {
      {"a1 Z", "a1 Z"},
      {"\r", "\r"},
      {"\x03", "\x03"},  // Ctrl-C is a key
      {std::string("\0C", 2), extended(3) + "C"},  // Ctrl-@ is an extended key, as on a PC
      {"\x7f", "\b"},
      {"\x1bOP", extended(59)},
      {"\x1b[11~", extended(59)},
      {"\x1b[[E", extended(63)},
      {"\x1b[17~", extended(64)},
      {"\x1b[20~", extended(67)},
      {"\x1b[21~", extended(68)},
      {"\x1b[H", extended(71)},
      {"\x1b[1~", extended(71)},
      {"\x1b[A", extended(72)},
      {"\x1bOA", extended(72)},
      {"\x1b[5~", extended(73)},
      {"\x1b[D", extended(75)},
      {"\x1b[C", extended(77)},
      {"\x1b[F", extended(79)},
      {"\x1b[4~", extended(79)},
      {"\x1b[B", extended(80)},
      {"\x1b[6~", extended(81)},
      {"\x1b[2~", extended(82)},
      {"\x1b[3~", extended(83)},
      {"\x1b" "d", extended(32)},
      {"\x1bQ", extended(16)},
      {"\x1bm", extended(50)},
      {"\x1b[Ax", extended(72) + "x"},
      {"\x1b\x1b[B", "\x1b" + extended(80)},
      {"\xc3\xa9", "\x82"},          // é
      {"\xe2\x96\x88", "\xdb"},      // full block
      {"\xe2\x82\xac", ""},          // the euro sign has no CP437 glyph
      {"\xe2\x94q", "q"},            // a broken-off character is dropped
      {"\x80\xff", ""},              // bytes that start no character
      {"\x1b[1;5Ax", "x"},           // unknown control sequences are dropped whole
      {"\x1b[999~y", "y"},
      {"\x1b[[Zy", "y"},
      {"\x1bOzq", "q"},
      {"\x1b" "1w", "w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder d = commonDecoder();
    EXPECT_EQ(decode(d, {{0, c.bytes}}, 1000), c.keys);
  }
}

TEST(KeyDecoder, LoneEscapeBecomesAKeyAfterTheTimeOut) {
  KeyDecoder d = commonDecoder();
  EXPECT_EQ(decode(d, {{100, "\x1b"}}, 100 + kEscapeTimeoutMs - 1), "");
  EXPECT_EQ(decode(d, {}, 100 + kEscapeTimeoutMs), "\x1b");
  EXPECT_EQ(decode(d, {{1000, "\x1b"}, {1060, "\x1b"}}, 1200), "\x1b\x1b");
}

TEST(KeyDecoder, PrefixOfAKeyResolvesAfterTheTimeOut) {
  struct Case {
    std::string bytes;
    std::string keys;
  };
  const Case cases[] = {
      {"\x1bO", extended(24)},  // Alt-O, though ESC O starts F1-F4
      {"\x1b[", ""},            // incomplete: dropped
      {"\x1b[1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder d = commonDecoder();
    EXPECT_EQ(decode(d, {{0, c.bytes}}, 10), "");
    EXPECT_EQ(decode(d, {}, 100), c.keys);
  }
}

TEST(KeyDecoder, SplitSequencesJoinWithinTheTimeOut) {
  KeyDecoder d = commonDecoder();
  EXPECT_EQ(decode(d, {{0, "\x1b"}, {30, "["}, {60, "2"}, {90, "1~"}}, 500), extended(68));
  EXPECT_EQ(decode(d, {{1000, "\xe2"}, {1010, "\x94"}, {1020, "\x80"}}, 2000), "\xc4");
}

TEST(KeyDecoder, TerminalSequencesComeFirstAndOnlyEscapeFormsCount) {
  KeyDecoder d;
  d.addSequence("\x1b[M", 59);
  d.addSequence("\x7f", 83);    // not an escape sequence: DEL stays Backspace
  d.addSequence("\x1b[M", 60);  // the first key for these bytes stays
  d.addCommonSequences();
  EXPECT_EQ(decode(d, {{0, "\x1b[M\x7f\x1bOP"}}, 1000), extended(59) + "\b" + extended(59));
}

// The Sun console's function keys are in no common table: only its
// terminfo entry, read through the library loaded at run time, knows them.
TEST(KeyTerminfo, TheEntryOfTermNamesTheKeys) {
  const char* saved = std::getenv("TERM");
  const std::string savedTerm = saved ? saved : "";
  const int fd = open("/dev/null", O_RDWR);
  struct Case {
    const char* term;
    std::string keys;  // of "ESC [ 224 z" (F1) and "ESC [ 214 z" (Home)
  };
  for (const Case& c : {Case{"sun", extended(59) + extended(71)}, Case{"no-such-terminal", ""}}) {
    SCOPED_TRACE(c.term);
    setenv("TERM", c.term, 1);
    KeyDecoder decoder;
    addTerminfoSequences(decoder, fd);
    const std::string keys = decode(decoder, {{0, "\x1b[224z\x1b[214z"}}, 1000);
    if (c.keys.empty())
      EXPECT_EQ(keys.find('\0'), std::string::npos) << "no entry, no keys";
    else
      EXPECT_EQ(keys, c.keys);
  }
  close(fd);
  if (saved)
    setenv("TERM", savedTerm.c_str(), 1);
  else
    unsetenv("TERM");
}

}  // namespace
