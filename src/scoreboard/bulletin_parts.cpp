/*
 * Builds the strings from which both bulletins are assembled. Padding and centring count one byte
 * as one column, which holds for plain CP437 text but not for text with colour codes; nameForAnsi
 * therefore measures the plain form of a name and adds the spaces itself.
 */
#include "scoreboard/bulletin_parts.h"

#include <cstdio>

#include "base/cp437_glyphs.h"
#include "term/outside_text.h"

namespace bulletin_parts {

std::string padded(std::string text, size_t width) {
  // resize also cuts, so a text longer than width loses its end.
  text.resize(width, ' ');
  return text;
}

std::string rightAligned(int number, int width) {
  char text[16];
  // width is a minimum: a number with more digits is printed whole.
  std::snprintf(text, sizeof text, "%*d", width, number);
  return text;
}

std::string centred(const std::string& text, size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  // An odd space goes to the right: 31 characters in 40 columns get 4 spaces before and 5 after.
  return padded(std::string((width - text.size()) / 2, ' ') + text, width);
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

std::string columnBar(std::initializer_list<int> widths, char junction, bool rows) {
  std::string bar;
  for (int width : widths) {
    // The junction goes before each column but the first, so there is none at the frame's sides.
    if (!bar.empty()) bar += rows ? std::string(1, junction) : kDoubleBar;
    bar += repeated(kDoubleBar, width);
  }
  return bar;
}

std::string nameForAnsi(const Str255& name, int width) {
  Attribute colour = 0x0F;  // kName's bright white on black
  const Str255 cut = name.substr(0, width);
  const size_t columns = outsideTextPlain(cut).size();
  return outsideTextAnsi(cut, colour) + kName + std::string(static_cast<size_t>(width) - columns, ' ');
}

std::string nameForText(const Str255& name, int width) {
  return padded(outsideTextPlain(name.substr(0, width)), static_cast<size_t>(width));
}

std::string inUtf8(const Str255& cp437) {
  std::string text;
  for (int i = 0; i < cp437.length(); ++i) {
    char bytes[3];
    text.append(bytes, static_cast<size_t>(cp437ToUtf8(cp437.byteAt(i), bytes)));
  }
  return text;
}

}  // namespace bulletin_parts
