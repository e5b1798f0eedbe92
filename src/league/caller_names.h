#pragma once
// Callers' names: code page 437 in the door and its queue, UTF-8 in the
// league's packets and table.

#include <optional>
#include <string>

#include "base/str255.h"

// The name's glyphs as UTF-8; a control character (0x00-0x1F, 0x7F) becomes
// "?", as the door shows it.
std::string utf8Name(const Str255& cp437);
// The name in code page 437; nothing when the text is not UTF-8, holds a
// control character or a character code page 437 lacks, or is longer than
// 255 characters.
std::optional<Str255> cp437Name(const std::string& utf8);
