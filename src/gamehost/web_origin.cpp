/*
 * Decides whether a page may open the WebSocket by comparing whole origin strings, ignoring letter
 * case, and cleans header text for the log.
 */
#include "gamehost/web_origin.h"

#include <strings.h>

namespace {

constexpr size_t kMaxShownHeader = 100;

bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

bool originAllowed(const std::string& origin, const std::string& host, const std::vector<std::string>& allowed) {
  if (origin.empty()) return false;
  if (!host.empty() && (sameText(origin, "http://" + host) || sameText(origin, "https://" + host))) return true;
  for (const std::string& other : allowed)
    if (sameText(origin, other)) return true;
  return false;
}

std::string printableHeader(const std::string& text) {
  std::string shown;
  for (unsigned char c : text.substr(0, kMaxShownHeader)) shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return shown;
}
