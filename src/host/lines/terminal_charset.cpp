/*
 * Settles on CP437 or UTF-8 for a caller and words the reason for the log. A fixed setting wins in
 * charsetForCaller(); Auto goes on to a prefix search of two tables, with CP437 as the fallback.
 */
#include "host/lines/terminal_charset.h"

#include <cctype>

namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // tolower() is undefined for negative values, which a plain char above 0x7F can be.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// substr() clamps to the text's length, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Prefixes: "ansi" covers ansi-bbs, ansi-256color, ansi-mono; "xterm"
// covers xterm-256color; "vt100" covers vt100-am.
constexpr std::string_view kCp437Types[] = {"ansi", "pcansi", "pc-ansi", "syncterm", "cp437", "ibmpc", "netrunner"};
// The hyphen in "st-" keeps other names that begin with "st" from matching.
constexpr std::string_view kUtf8Types[] = {"xterm", "linux", "screen", "tmux", "vt100", "vt102", "vt220",
                                            "putty", "rxvt", "alacritty", "foot", "kitty", "st-", "gnome",
                                            "konsole", "iterm", "wezterm"};

std::string quoted(std::string_view type) { return "\"" + std::string(type) + "\""; }

}  // namespace

// The CP437 table is searched first and would win if a new prefix overlapped the other one.
// "XTERM-256color" is lowered, matches "xterm" and gives UTF-8, while the reason quotes the
// caller's own spelling.
CharsetChoice charsetForTerminalType(std::string_view terminalType) {
  if (terminalType.empty()) return {CallerCharset::Cp437, "CP437: the terminal named no type"};
  const std::string type = lowerCase(terminalType);
  for (std::string_view prefix : kCp437Types)
    if (startsWith(type, prefix)) return {CallerCharset::Cp437, "CP437: terminal type " + quoted(terminalType) + " is a BBS terminal"};
  for (std::string_view prefix : kUtf8Types)
    if (startsWith(type, prefix)) return {CallerCharset::Utf8, "UTF-8: terminal type " + quoted(terminalType) + " is a Unix terminal"};
  return {CallerCharset::Cp437, "CP437: terminal type " + quoted(terminalType) + " is not known"};
}

CharsetChoice charsetWithoutTerminalType() {
  return {CallerCharset::Cp437, "CP437: the terminal named no type within 1 s"};
}

CharsetChoice charsetForCaller(CallerCharset setting, std::string_view terminalType) {
  if (setting == CallerCharset::Auto) return charsetForTerminalType(terminalType);
  return {setting, setting == CallerCharset::Utf8 ? "UTF-8 as --charset says" : "CP437 as --charset says"};
}
