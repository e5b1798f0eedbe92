/*
 * Turns the text of a line option into a typed LineChoice. The prefix decides the kind, small
 * helpers check the numbers before they are converted, and a refusal leaves its reason in error.
 */
#include "host/lines/line_choice.h"

namespace {

bool takePrefix(const std::string& text, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (text.compare(0, p.size(), p) != 0) return false;
  rest = text.substr(p.size());
  return true;
}

// The length limit keeps std::stoi from overflowing: nine digits reach at most 999999999, which
// fits an int.
bool allDigits(const std::string& text, size_t maxLength) {
  return !text.empty() && text.size() <= maxLength && text.find_first_not_of("0123456789") == std::string::npos;
}

bool isPortNumber(const std::string& text, bool allowZero) {
  if (!allDigits(text, 5)) return false;
  const int n = std::stoi(text);
  return n >= (allowZero ? 0 : 1) && n <= 65535;
}

}  // namespace

bool splitHostPort(const std::string& text, bool hostOptional, bool allowZero, std::string& host,
                   std::string& port) {
  // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:2323"
  // gives host "::1" and port "2323".
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    if (!hostOptional) return false;
    host.clear();
    port = text;
  } else {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // Leaving the host out means leaving out the colon too: "2323" can pass, ":2323" cannot.
    if (host.empty()) return false;
  }
  return isPortNumber(port, allowZero);
}

bool parseLineChoice(const std::string& text, LineChoice& choice, std::string& error) {
  // Starting afresh means that a refused text leaves kind at Default, as kind is set only after
  // the checks.
  choice = LineChoice{};
  choice.text = text;
  std::string rest;
  if (text == "stdio") {
    choice.kind = LineChoice::Kind::Stdio;
  } else if (takePrefix(text, "fd:", rest)) {
    if (!allDigits(rest, 9)) {
      error = "fd: needs a descriptor number";
      return false;
    }
    choice.kind = LineChoice::Kind::Fd;
    choice.fd = std::stoi(rest);
  } else if (takePrefix(text, "listen:", rest)) {
    if (!splitHostPort(rest, true, false, choice.host, choice.port)) {
      error = "listen: needs [ADDR:]PORT";
      return false;
    }
    choice.kind = LineChoice::Kind::Listen;
  } else if (takePrefix(text, "connect:", rest)) {
    if (!splitHostPort(rest, false, false, choice.host, choice.port)) {
      error = "connect: needs HOST:PORT";
      return false;
    }
    // Prefixes are tried first, so a slash marks a device path only in text that has none of them.
    choice.kind = LineChoice::Kind::Connect;
  } else if (text.find('/') != std::string::npos) {
    choice.kind = LineChoice::Kind::Device;
    choice.path = text;
  } else {
    error = "not a line (stdio, fd:N, listen:[ADDR:]PORT, connect:HOST:PORT or a device path)";
    return false;
  }
  return true;
}

bool parseCallerCharset(const std::string& text, CallerCharset& charset) {
  if (text == "cp437") charset = CallerCharset::Cp437;
  else if (text == "utf8") charset = CallerCharset::Utf8;
  else if (text == "auto") charset = CallerCharset::Auto;
  else return false;
  return true;
}
