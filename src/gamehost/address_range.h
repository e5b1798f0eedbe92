#pragma once
// A range of IP addresses written ADDR[/BITS] (127.0.0.0/8, ::1/128,
// 10.1.2.3), and whether a peer's address lies in it.

#include <sys/socket.h>

#include <cstdint>
#include <string>

struct AddressRange {
  int family = AF_INET;  // AF_INET or AF_INET6
  uint8_t bytes[16] = {};
  int bits = 32;
};

// False when text is not such a range (or its bits are too many).
bool parseAddressRange(const std::string& text, AddressRange& range);

// An IPv4 caller on an IPv6 socket (::ffff:a.b.c.d) counts as IPv4.
bool rangeContains(const AddressRange& range, const sockaddr* address);
