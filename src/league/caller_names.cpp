/*
 * Converts names between CP437 and UTF-8, one character at a time. Towards UTF-8 every byte yields
 * something, while towards CP437 the first character that cannot be carried over rejects the whole
 * name.
 */
#include "league/caller_names.h"

#include <cstdint>

#include "base/cp437_glyphs.h"

namespace {

// The code point that starts at text[pos], moving pos past it; nothing for
// a byte sequence that is not UTF-8.
std::optional<uint32_t> nextCodePoint(const std::string& text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  if (more < 0 || pos + static_cast<size_t>(more) > text.size()) return std::nullopt;
  // Keeps the lead byte's payload bits; each later byte adds six. E2 82 AC starts as 2, becomes
  // 130, then 0x20AC.
  uint32_t code = lead & (0x3F >> more);
  for (; more > 0; --more) {
    const auto next = static_cast<unsigned char>(text[pos++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  return code;
}

}  // namespace

std::string utf8Name(const Str255& cp437) {
  std::string text;
  for (int i = 0; i < cp437.length(); ++i) {
    const uint8_t c = cp437.byteAt(i);
    if (c < 0x20 || c == 0x7F) {
      text += '?';
      continue;
    }
    char bytes[3];
    text.append(bytes, static_cast<size_t>(cp437ToUtf8(c, bytes)));
  }
  return text;
}

std::optional<Str255> cp437Name(const std::string& utf8) {
  Str255 name;
  for (size_t pos = 0; pos < utf8.size();) {
    const auto code = nextCodePoint(utf8, pos);
    // Tested before appending, so 255 characters pass and a 256th fails.
    if (!code || name.length() == Str255::kCapacity) return std::nullopt;
    int byte = *code;
    if (*code < 0x20 || *code == 0x7F) return std::nullopt;
    // ASCII has the same value in both sets; a negative result means CP437 lacks the character.
    if (*code >= 0x80) byte = cp437FromUnicode(*code);
    if (byte < 0) return std::nullopt;
    name.append(static_cast<char>(byte));
  }
  return name;
}
