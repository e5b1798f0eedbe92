/*
 * Parses an address range and tests socket addresses against it by comparing leading bits in
 * network byte order. The parser settles the family first, since that sets the largest bit count,
 * and writes its result only on success.
 */
#include "gamehost/address_range.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "base/command_line.h"

namespace {

int lengthOf(int family) { return family == AF_INET ? 4 : 16; }

bool samePrefix(const uint8_t* a, const uint8_t* b, int bits) {
  const int whole = bits / 8;
  if (std::memcmp(a, b, static_cast<size_t>(whole)) != 0) return false;
  // Returning here also keeps a[whole] in bounds: 128 bits give whole = 16, one past the array.
  if (bits % 8 == 0) return true;
  // For 12 bits, whole is 1 and the mask is 0xFF << 4 cut to 0xF0, so the upper half of the second
  // byte counts.
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - bits % 8));
  return (a[whole] & mask) == (b[whole] & mask);
}

}  // namespace

bool parseAddressRange(const std::string& text, AddressRange& range) {
  const size_t slash = text.find('/');
  const std::string address = text.substr(0, slash);
  AddressRange parsed;
  if (inet_pton(AF_INET, address.c_str(), parsed.bytes) == 1) {
    parsed.family = AF_INET;
  } else if (inet_pton(AF_INET6, address.c_str(), parsed.bytes) == 1) {
    parsed.family = AF_INET6;
  } else {
    return false;
  }
  const int most = lengthOf(parsed.family) * 8;
  parsed.bits = most;
  if (slash != std::string::npos && !parseBoundedNumber(text.substr(slash + 1), 0, most, parsed.bits)) return false;
  range = parsed;
  return true;
}

bool rangeContains(const AddressRange& range, const sockaddr* address) {
  const uint8_t* bytes = nullptr;
  int family = address->sa_family;
  if (family == AF_INET) {
    bytes = reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
  } else if (family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    bytes = v6.s6_addr;
    // The IPv4 address is the last four of the sixteen bytes; with the family changed, an IPv6
    // range does not match it.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) family = AF_INET, bytes += 12;
  } else {
    return false;
  }
  return family == range.family && samePrefix(bytes, range.bytes, range.bits);
}
