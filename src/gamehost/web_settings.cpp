/*
 * Turns the web options into WebSettings, then finds the directory that holds a readable
 * index.html. The order matters: completeWebSettings looks for the page only if a port is already
 * set, so it has to run after the options are parsed.
 */
#include "gamehost/web_settings.h"

#include <unistd.h>

#include "gamehost/listen_option.h"

#ifndef PARROTONE_WEB_FROM_BIN
#define PARROTONE_WEB_FROM_BIN "../share/parrotone/web"
#endif

namespace {

constexpr size_t kMaxOriginLength = 200;

// scheme://host[:port], as a browser sends it in Origin.
bool plainOrigin(const std::string& origin) {
  if (origin.size() > kMaxOriginLength) return false;
  // rfind at position 0 matches only at the front, so start is the scheme's length, 7 or 8, and 0
  // means neither.
  const size_t start = origin.rfind("http://", 0) == 0 ? 7 : origin.rfind("https://", 0) == 0 ? 8 : 0;
  if (start == 0 || origin.size() == start) return false;
  for (size_t i = start; i < origin.size(); ++i) {
    const unsigned char c = origin[i];
    // A trailing slash is refused too: an Origin header has none, so such an entry could not
    // match.
    if (c <= 0x20 || c >= 0x7F || c == '/' || c == '?' || c == '#' || c == '@') return false;
  }
  return true;
}

bool hasPage(const std::string& dir) { return access((dir + "/index.html").c_str(), R_OK) == 0; }

}  // namespace

std::vector<OptionSpec> webOptions(WebSettings& settings) {
  return {
      listenOption("--web",
                   "also serve the game's web page and its WebSocket\n(on 127.0.0.1 unless an address is given)",
                   settings.address, settings.port),
      {"--web-origin", "ORIGIN", "another page that may open the WebSocket, as\nhttps://host[:port]; may be repeated",
       [&settings](const std::string& value) -> std::string {
         // This handler holds a reference to settings, which must outlive the returned specs.
         if (!plainOrigin(value)) return "expected http://HOST[:PORT] or https://HOST[:PORT]";
         settings.origins.push_back(value);
         return {};
       }},
  };
}

std::string completeWebSettings(WebSettings& settings, const std::string& programDir) {
  if (!settings.enabled()) return {};
  for (const std::string& dir : {programDir + PARROTONE_WEB_FROM_BIN, programDir + "web"}) {
    if (hasPage(dir)) {
      settings.pageDir = dir;
      return {};
    }
  }
  return "the web page is not installed beside " + programDir;
}
