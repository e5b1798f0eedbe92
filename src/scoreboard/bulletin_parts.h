#pragma once
// The pieces of the bulletins' screens: ANSI colours, CP437 frame
// characters, columns, and names from outside shown in a column as the
// door's table shows them (colour codes act, every other code shows as its
// characters).

#include <initializer_list>
#include <string>

#include "base/str255.h"

namespace bulletin_parts {

inline const char* const kFrame = "\x1B[0;36m";
inline const char* const kTitle = "\x1B[1;33m";
inline const char* const kPlace = "\x1B[0;37m";
inline const char* const kName = "\x1B[1;37m";
inline const char* const kScore = "\x1B[1;32m";
inline const char* const kReset = "\x1B[0m";
inline const std::string kDoubleBar(1, '\xCD'), kSingleBar(1, '\xB3');

std::string padded(std::string text, size_t width);
std::string rightAligned(int number, int width);
std::string centred(const std::string& text, size_t width);
std::string repeated(const std::string& piece, int times);
// A double bar across columns of these widths, with the junction where each
// column line meets it. A table without rows has no column lines: the bar
// runs straight across.
std::string columnBar(std::initializer_list<int> widths, char junction, bool rows);

// The name cut to width columns, then padded to them: in ANSI (in kName's
// colour after it) or as plain text.
std::string nameForAnsi(const Str255& name, int width);
std::string nameForText(const Str255& name, int width);

// CP437 text as UTF-8, for JSON.
std::string inUtf8(const Str255& cp437);

}  // namespace bulletin_parts
