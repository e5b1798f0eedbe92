/*
 * Reads and writes addresses in two notations, the usual one and one fit for file names. Both
 * parsers move a shared position through the text with readPart and expect, and accept it only
 * when nothing is left over.
 */
#include "league/ftn_address.h"

#include <cstdio>

namespace {

constexpr int kMostPart = 32767;

// Reads decimal digits at text[pos...] into out; false without any, or
// beyond kMostPart.
bool readPart(const std::string& text, size_t& pos, int& out) {
  const size_t start = pos;
  long value = 0;
  // Stops after six digits, so value cannot overflow: "1234567" gives 123456, which is beyond the
  // limit and fails.
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 6)
    value = value * 10 + (text[pos++] - '0');
  out = static_cast<int>(value);
  return pos > start && value <= kMostPart;
}

bool expect(const std::string& text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<FtnAddress> parseFtnAddress(const std::string& text) {
  FtnAddress a;
  size_t pos = 0;
  if (!readPart(text, pos, a.zone) || a.zone < 1 || !expect(text, pos, ':') || !readPart(text, pos, a.net) ||
      !expect(text, pos, '/') || !readPart(text, pos, a.node))
    return std::nullopt;
  // A point needs its number: "2:250/1" leaves point at 0, while "2:250/1." is refused.
  if (pos < text.size() && (!expect(text, pos, '.') || !readPart(text, pos, a.point))) return std::nullopt;
  if (pos != text.size()) return std::nullopt;
  return a;
}

std::string ftnText(const FtnAddress& a) {
  std::string text = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

// The point is written even when 0, so the stem has four parts in every case, as parseFtnFileStem
// requires.
std::string ftnFileStem(const FtnAddress& a) {
  return std::to_string(a.zone) + "-" + std::to_string(a.net) + "-" + std::to_string(a.node) + "-" +
         std::to_string(a.point);
}

std::optional<FtnAddress> parseFtnFileStem(const std::string& stem) {
  FtnAddress a;
  size_t pos = 0;
  if (!readPart(stem, pos, a.zone) || !expect(stem, pos, '-') || !readPart(stem, pos, a.net) ||
      !expect(stem, pos, '-') || !readPart(stem, pos, a.node) || !expect(stem, pos, '-') ||
      !readPart(stem, pos, a.point) || pos != stem.size() || a.zone < 1)
    return std::nullopt;
  return a;
}
