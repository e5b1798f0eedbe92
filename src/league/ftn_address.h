#pragma once
// FTN addresses, zone:net/node or zone:net/node.point, as the league's
// files and packets write them.

#include <optional>
#include <string>

struct FtnAddress {
  int zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const FtnAddress&) const = default;
  auto operator<=>(const FtnAddress&) const = default;
};

// "2:250/1" or "2:250/1.3"; each number 0-32767, the zone at least 1.
std::optional<FtnAddress> parseFtnAddress(const std::string& text);
// "2:250/1", with ".3" only for a point.
std::string ftnText(const FtnAddress& address);
// "2-250-1-0": the address in a file name.
std::string ftnFileStem(const FtnAddress& address);
std::optional<FtnAddress> parseFtnFileStem(const std::string& stem);
