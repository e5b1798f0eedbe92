#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/console/key_decoder.h"
#include "host/console/key_terminfo.h"

namespace {

std::string decodeAll(KeyDecoder& decoder, const std::string& bytes) {
  std::string keys;
  for (char b : bytes) {
    const KeyCodes codes = decoder.feed(static_cast<uint8_t>(b), 0);
    keys.append(codes.code, codes.count);
  }
  const KeyCodes rest = decoder.tick(1000);
  return keys.append(rest.code, rest.count);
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
  for (const Case& c : {Case{"sun", std::string("\0;\0G", 4)}, Case{"no-such-terminal", ""}}) {
    SCOPED_TRACE(c.term);
    setenv("TERM", c.term, 1);
    KeyDecoder decoder;
    addTerminfoSequences(decoder, fd);
    const std::string keys = decodeAll(decoder, "\x1b[224z\x1b[214z");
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
