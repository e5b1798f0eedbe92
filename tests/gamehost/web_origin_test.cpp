/*
 * Checks the decision whether a web page may open the socket, made from its Origin header, the
 * request's Host header and a list of added origins, and the cleaning of header text for the log.
 */
#include "gamehost/web_origin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct OriginCase {
  const char* origin;
  const char* host;
  bool allowed;
};

// An origin passes when its host and port equal the Host header, whatever the scheme or letter
// case. Otherwise it must match an added entry, scheme included. A missing port or a longer host
// name that merely starts alike does not match.
TEST(WebOrigin, OnlyThePagesOwnOrAnAddedOriginMayOpenTheSocket) {
  const std::vector<std::string> added = {"https://bbs.example.org"};
  const OriginCase cases[] = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
      {"https://bbs.example.org", "bbs.example.org", true},  // behind a TLS proxy
      {"HTTP://BBS.Example.org", "bbs.example.org", true},
      {"https://bbs.example.org", "127.0.0.1:8080", true},   // added by the sysop
      {"http://bbs.example.org", "127.0.0.1:8080", false},   // added only over https
      {"http://evil.example", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8081", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080.evil.example", "127.0.0.1:8080", false},
      {"http://127.0.0.1", "127.0.0.1:8080", false},
      {"null", "127.0.0.1:8080", false},
      {"", "127.0.0.1:8080", false},                          // no Origin
      {"http://", "", false},                                 // no Host
  };
  for (const OriginCase& c : cases)
    EXPECT_EQ(originAllowed(c.origin, c.host, added), c.allowed) << c.origin << " for " << c.host;
}

TEST(WebOrigin, HeadersInTheLogArePrintableAndShort) {
  EXPECT_EQ(printableHeader("http://a\r\nb\x7f"), "http://a??b?");
  EXPECT_EQ(printableHeader(std::string(300, 'x')).size(), 100u);
}

}  // namespace
