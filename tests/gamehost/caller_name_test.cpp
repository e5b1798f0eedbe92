#include "gamehost/caller_name.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The host's end and the caller's end of a connection.
struct Connection {
  int host = -1, caller = -1;
  Connection() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) host = fds[0], caller = fds[1];
  }
  ~Connection() {
    if (host >= 0) close(host);
    if (caller >= 0) close(caller);
  }
  void type(const std::string& bytes) const { ASSERT_EQ(write(caller, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  std::string unread() const {
    std::string bytes;
    char buffer[256];
    ssize_t n;
    while ((n = recv(host, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) bytes.append(buffer, n);
    return bytes;
  }
  std::string shown() const {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(caller, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) bytes.append(buffer, n);
    return bytes;
  }
};

CallerAnswer answer(const Connection& c, CallerCharset charset = CallerCharset::Cp437, int timeoutMs = 2000,
                    int silenceMs = 2000) {
  return askCallerName(c.host, GreetingSettings{2, 4, charset, timeoutMs, silenceMs});
}

std::string ask(const Connection& c, CallerCharset charset = CallerCharset::Cp437, int timeoutMs = 2000) {
  return answer(c, charset, timeoutMs).name;
}

}  // namespace

TEST(CallerName, TypedNameIsCheckedAndEdited) {
  struct Case {
    std::string typed, name;
  } cases[] = {
      {"Jane Doe\r\n", "Jane Doe"},
      {"  Jane  Doe  \r\n", "Jane  Doe"},
      {"Jx\bane\x7F\x7Fne\n", "Jane"},
      {"J`a\x1B[2Jn\x01" "e\r\n", "Ja2Jne"},  // no grave accent, escape sequence or control
      {"\r\n   \r\nJo\r\n", "Jo"},              // empty names are asked for again
      {std::string(40, 'x') + "\r\n", std::string(kCallerNameMax, 'x')},
      {"Ren\x82\r\n", "Ren\x82"},                // CP437 e acute
      {"O\xFF\xFF\r\n", "O"},                    // a telnet IAC IAC is data 0xFF: not a name character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Connection connection;
    connection.type(c.typed);
    EXPECT_EQ(ask(connection), c.name);
  }
}

TEST(CallerName, PromptOffersTelnetAndEchoesTheName) {
  Connection connection;
  connection.type("Al\bl\r\n");
  EXPECT_EQ(ask(connection), "Al");
  std::string shown = connection.shown();
  EXPECT_EQ(shown.find("\xFF\xFB\x01\xFF\xFB\x03"), 0u);
  EXPECT_NE(shown.find("Parrotone, node 2 of 4\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("What is your name? Al\b \bl\r\n"), std::string::npos) << shown;
}

TEST(CallerName, Utf8CallerGetsItsNameInCp437) {
  Connection connection;
  connection.type("Ren\xC3\xA9\r\n");
  EXPECT_EQ(ask(connection, CallerCharset::Utf8), "Ren\x82");
  EXPECT_NE(connection.shown().find("Ren\xC3\xA9"), std::string::npos);
}

TEST(CallerName, NothingAfterTheLineEndIsTaken) {
  for (const std::string& lineEnd : std::vector<std::string>{"\r\n", std::string("\r\0", 2), "\n", "\r"}) {
    SCOPED_TRACE(lineEnd);
    Connection connection;
    connection.type("Jo" + lineEnd + "4\xFF\xFD\x01");
    EXPECT_EQ(ask(connection), "Jo");
    EXPECT_EQ(connection.unread(), "4\xFF\xFD\x01");
  }
}

TEST(CallerName, HangUpOrSilenceGivesNoNameAndSaysWhy) {
  using End = CallerAnswer::End;
  Connection hungUp;
  hungUp.type("Jan");
  shutdown(hungUp.caller, SHUT_WR);
  CallerAnswer gone = answer(hungUp);
  EXPECT_EQ(gone.end, End::HungUp);
  EXPECT_EQ(gone.name, "");

  // Bytes came, but no line end before the time for the name was up.
  Connection slow;
  slow.type("Jan");
  CallerAnswer late = answer(slow, CallerCharset::Cp437, 100, 50);
  EXPECT_EQ(late.end, End::NoNameInTime);
  EXPECT_EQ(late.name, "");

  // Not one byte, not even an answer to the telnet offer.
  Connection silent;
  EXPECT_EQ(answer(silent, CallerCharset::Cp437, 2000, 50).end, End::Silent);
}

// With the character set to be found, what the caller types before its
// terminal names a type waits for that answer, or for the second without one.
TEST(CallerName, AnAutoCallerTypesItsNameInTheCharacterSetItsTerminalNames) {
  const std::string willType = "\xFF\xFB\x18";
  const std::string isXterm = std::string("\xFF\xFA\x18\x00", 4) + "xterm" + "\xFF\xF0";
  struct Case {
    std::string typed;
    std::string name;
    CallerCharset charset;
  } cases[] = {
      {willType + "J\xC3\xB6" "e\r\n" + isXterm, "J\x94" "e", CallerCharset::Utf8},  // UTF-8 o umlaut
      {"J\x94" "e\r\n", "J\x94" "e", CallerCharset::Cp437},                          // no answer: CP437
  };
  for (const Case& c : cases) {
    Connection connection;
    connection.type(c.typed);
    const CallerAnswer got = answer(connection, CallerCharset::Auto, 5000);
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(got.charset.charset, c.charset) << got.charset.reason;
  }
}

// A name a client gives whole passes where the prompt would have taken it
// as typed, and only then.
TEST(CallerName, GivenNameIsAcceptedWhereThePromptWouldTakeIt) {
  struct Case {
    std::string given, accepted;
  };
  const std::vector<Case> cases = {
      {"Night Owl", "Night Owl"},
      {"  Night Owl ", "Night Owl"},
      {"Caf\x82 O'Neil (2nd)", "Caf\x82 O'Neil (2nd)"},  // CP437's accented letters and punctuation
      {std::string(kCallerNameMax, 'a'), std::string(kCallerNameMax, 'a')},
      {std::string(kCallerNameMax + 1, 'a'), ""},
      {"", ""},
      {"   ", ""},
      {"Red`4Name", ""},  // a colour code
      {"Night#Owl", ""},
      {"Night\x1b[2JOwl", ""},
      {std::string("Nul\0Name", 8), ""},
      {"Box\xC9", ""},  // a CP437 line-drawing character
  };
  for (const Case& c : cases) EXPECT_EQ(checkedCallerName(c.given), c.accepted) << c.given;
}
