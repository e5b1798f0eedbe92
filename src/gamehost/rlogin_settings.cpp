/*
 * Turns the command line into RloginSettings and answers whether a peer's address is on the
 * allow-list. The option handlers just store what they parse; completeRloginSettings runs after
 * them, since it must know whether a port, a range or a keys file was given.
 */
#include "gamehost/rlogin_settings.h"

#include "gamehost/listen_option.h"

// The handlers hold settings by reference, so it must outlive the returned list.
std::vector<OptionSpec> rloginOptions(RloginSettings& settings) {
  return {
      listenOption("--rlogin",
                   "also take callers that BBSes link in by RLogin (on\n127.0.0.1 unless an address is given)",
                   settings.address, settings.port),
      {"--rlogin-allow", "ADDR[/BITS]",
       "an address or range that may connect by RLogin; may\nbe repeated (default 127.0.0.0/8 and ::1/128)",
       [&settings](const std::string& value) -> std::string {
         AddressRange range;
         if (!parseAddressRange(value, range)) return "expected an IPv4 or IPv6 address, with /BITS for a range";
         settings.allow.push_back(range);
         return {};
       }},
      {"--rlogin-keys", "FILE",
       "TAG SECRET lines: a tagged BBS must send its secret\nas the client user name (the file is its owner's alone)",
       [&settings](const std::string& value) -> std::string {
         if (value.empty()) return "expected a file";
         settings.keysPath = value;
         return {};
       }},
  };
}

std::string completeRloginSettings(RloginSettings& settings) {
  if (!settings.enabled()) return {};
  // A named range replaces the defaults instead of adding to them, so loopback must then be named
  // too if it is wanted.
  if (settings.allow.empty()) {
    for (const char* loopback : {"127.0.0.0/8", "::1/128"}) {
      AddressRange range;
      parseAddressRange(loopback, range);
      settings.allow.push_back(range);
    }
  }
  if (settings.keysPath.empty()) return {};
  auto keys = std::make_shared<RloginKeys>();
  if (std::string error = keys->load(settings.keysPath); !error.empty()) return "--rlogin-keys: " + error;
  // Set after a successful load, so a failed one leaves keys as it was.
  settings.keys = std::move(keys);
  return {};
}

bool rloginAllows(const RloginSettings& settings, const sockaddr* address) {
  for (const AddressRange& range : settings.allow)
    if (rangeContains(range, address)) return true;
  return false;
}
