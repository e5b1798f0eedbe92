/*
 * Builds a command-line option whose parser stores its value directly in two strings the settings
 * own.
 */
#include "gamehost/listen_option.h"

#include <utility>

#include "host/lines/line_choice.h"

OptionSpec listenOption(std::string name, std::string_view help, std::string& address, std::string& port) {
  // Captured by reference: both strings must outlive the returned option.
  return {std::move(name), "[ADDR:]PORT", help, [&address, &port](const std::string& value) -> std::string {
            std::string host;
            if (!splitHostPort(value, true, true, host, port)) return "expected [ADDR:]PORT";
            // An empty host keeps the address already set.
            if (!host.empty()) address = host;
            return {};
          }};
}
