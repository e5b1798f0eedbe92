/*
 * Feeds raw opening bytes to parseRloginHandshake and checks the status, the length and the three
 * fields it finds. The naming rules are tested apart from the parsing: a handshake filled in by
 * hand goes through callerField, and splitTaggedName divides the result into a tag and a name.
 */
#include "gamehost/rlogin_handshake.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Status = RloginHandshake::Status;

std::string bytes(const char* text, size_t n) { return std::string(text, n); }

TEST(RloginHandshake, ReadsTheThreeFieldsAndStopsAtTheLastNul) {
  // The literal holds NULs, so its length is given: 1+4+1+9+1+20+1 = 37 bytes. Without it the
  // string would end at the first NUL and be empty.
  const std::string sent = bytes("\0root\0[HPB]Rita\0xterm-256color/38400\0", 37) + "typed";
  const RloginHandshake h = parseRloginHandshake(sent);
  ASSERT_EQ(h.status, Status::Complete);
  // The length covers the handshake alone, 42 - 5 = 37, so a caller can tell where the bytes of
  // the session begin.
  EXPECT_EQ(h.length, sent.size() - 5);
  EXPECT_EQ(h.clientUser, "root");
  EXPECT_EQ(h.serverUser, "[HPB]Rita");
  EXPECT_EQ(h.terminalType, "xterm-256color");
}

TEST(RloginHandshake, ShortLongAndForeignOpeningsAreToldApart) {
  // 1 + 1020 + 3 makes 1024 bytes, the longest opening that still completes. The case with an 'a'
  // as byte 1024 and its last NUL as byte 1025 is one too long.
  const std::string longest = std::string(1, '\0') + std::string(1020, 'a') + std::string(3, '\0');  // 1024 bytes
  struct Case {
    std::string sent;
    Status status;
    std::string terminalType;
  } cases[] = {
      {"", Status::Incomplete, ""},
      {bytes("\0a\0b", 4), Status::Incomplete, ""},
      {bytes("\0a\0b\0ansi", 9), Status::Incomplete, ""},
      {bytes("\0\0\0\0", 4), Status::Complete, ""},
      {bytes("\0a\0b\0ansi\0", 10), Status::Complete, "ansi"},  // no speed
      {longest, Status::Complete, ""},
      {longest.substr(0, 1023) + "a" + bytes("\0", 1), Status::Malformed, ""},  // the last NUL 1025th
      {std::string(1, '\0') + std::string(2000, 'x'), Status::Malformed, ""},
      {"GET / HTTP/1.1\r\n", Status::Malformed, ""},
  };
  for (const Case& c : cases) {
    const RloginHandshake h = parseRloginHandshake(c.sent);
    EXPECT_EQ(h.status, c.status) << c.sent.size() << " bytes";
    if (h.status == Status::Complete) {
      EXPECT_EQ(h.terminalType, c.terminalType);
    }
    if (h.status == Status::Malformed) {
      EXPECT_FALSE(h.why.empty());
    }
  }
}

TEST(RloginHandshake, TheCallerIsTheServerUserOrElseTheClientUserAndATagNamesTheBbs) {
  struct Case {
    std::string client, server;
    bool valid;
    std::string tag, name;
  } cases[] = {
      {"secret", "[HPB]Rita", true, "HPB", "Rita"},
      {"Rita", "", true, "", "Rita"},
      {"", "Night Owl", true, "", "Night Owl"},
      {"", "[a.b-c_9]Rita Ray", true, "a.b-c_9", "Rita Ray"},
      {"", "[]Rita", false, "", ""},
      {"", "[HPB Rita", false, "", ""},
      {"", "[H B]Rita", false, "", ""},
      {"", "[H\x01]Rita", false, "", ""},
      {"", "[" + std::string(31, 'T') + "]Rita", false, "", ""},
      {"", "Rita[HPB]", true, "", "Rita[HPB]"},  // not a tag: the name rules judge it
  };
  // The server user wins when it is not empty, so "secret" in the client field is passed over for
  // "[HPB]Rita".
  for (const Case& c : cases) {
    RloginHandshake h;
    h.clientUser = c.client;
    h.serverUser = c.server;
    std::string tag, name;
    ASSERT_EQ(splitTaggedName(callerField(h), tag, name), c.valid) << c.server;
    // After a refusal nothing is expected of tag and name, so they are not compared.
    if (!c.valid) continue;
    EXPECT_EQ(tag, c.tag) << c.server;
    EXPECT_EQ(name, c.name) << c.server;
  }
}

}  // namespace
