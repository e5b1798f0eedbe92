/*
 * Checks that address ranges parse strictly and hold the right peers. Each range is parsed from
 * text and compared with a socket address built by peer(), so IPv4 and IPv6 go through the same
 * calls.
 */
#include "gamehost/address_range.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A peer's address as accept() gives it.
sockaddr_storage peer(const std::string& address) {
  sockaddr_storage storage{};
  // A colon occurs only in IPv6 text, so it decides the family.
  if (address.find(':') == std::string::npos) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &v4->sin_addr);
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr);
  }
  return storage;
}

TEST(AddressRange, RangesHoldTheAddressesUnderTheirBits) {
  struct Case {
    const char* range;
    const char* address;
    bool inside;
  } cases[] = {
      {"127.0.0.0/8", "127.0.0.1", true},     {"127.0.0.0/8", "127.255.1.2", true},
      {"127.0.0.0/8", "128.0.0.1", false},    {"10.0.0.0/8", "127.0.0.1", false},
      {"192.168.4.0/22", "192.168.7.255", true}, {"192.168.4.0/22", "192.168.8.0", false},
      {"203.0.113.7", "203.0.113.7", true},   {"203.0.113.7", "203.0.113.8", false},
      {"0.0.0.0/0", "198.51.100.1", true},    {"::1/128", "::1", true},
      {"::1/128", "::2", false},              {"2001:db8::/32", "2001:db8:1::5", true},
      {"2001:db8::/32", "2001:db9::5", false}, {"127.0.0.0/8", "::ffff:127.0.0.1", true},
      {"::1/128", "127.0.0.1", false},        {"0.0.0.0/0", "::1", false},
  };
  for (const Case& c : cases) {
    AddressRange range;
    ASSERT_TRUE(parseAddressRange(c.range, range)) << c.range;
    const sockaddr_storage address = peer(c.address);
    EXPECT_EQ(rangeContains(range, reinterpret_cast<const sockaddr*>(&address)), c.inside) << c.range << " " << c.address;
  }
}

TEST(AddressRange, OnlyAddressesWithBitsInRangeParse) {
  // The bit count may be at most 32 for IPv4 and 128 for IPv6.
  for (const char* bad : {"", "localhost", "10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/-1", "10.0.0.0/8x",
                          "10.0.0/8", "10.0.0.0/8/8"}) {
    AddressRange range;
    EXPECT_FALSE(parseAddressRange(bad, range)) << bad;
  }
}

}  // namespace
