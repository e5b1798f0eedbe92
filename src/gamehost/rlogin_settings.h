#pragma once
// The game host's RLogin options: where BBSes link their callers in, from
// which addresses, and the secrets they must send.

#include <memory>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "gamehost/address_range.h"
#include "gamehost/rlogin_keys.h"

struct RloginSettings {
  std::string address = "127.0.0.1";
  std::string port;                // empty: no RLogin listener
  std::vector<AddressRange> allow;  // empty until completed: the loopback ranges
  std::string keysPath;             // empty: no secrets asked
  std::shared_ptr<const RloginKeys> keys;  // loaded by completeRloginSettings
  bool enabled() const { return !port.empty(); }
};

std::vector<OptionSpec> rloginOptions(RloginSettings& settings);

// Puts in the default allow-list and loads the keys file when the listener
// is on; returns what is wrong, else empty.
std::string completeRloginSettings(RloginSettings& settings);

// Whether a peer at that address may open an RLogin connection.
bool rloginAllows(const RloginSettings& settings, const sockaddr* address);
