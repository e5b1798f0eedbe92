/*
 * Builds a table of awkward names, each paired with the characters and colours expected on screen.
 * Single-code entries come from the token lists, followed by hand-written edge cases; the table is
 * built once and shared by reference.
 */
#include "support/hostile_names.h"

namespace {

struct ColourToken {
  char token;
  int colour;
};
// The token is not always the colour's number: '0' stands for 10, '!' to '%' for 11 to 15, and '^'
// for 0.
constexpr ColourToken kForegroundTokens[] = {{'1', 1},  {'2', 2},  {'3', 3},  {'4', 4},  {'5', 5},  {'6', 6},
                                             {'7', 7},  {'8', 8},  {'9', 9},  {'0', 10}, {'!', 11}, {'@', 12},
                                             {'#', 13}, {'$', 14}, {'%', 15}, {'^', 0}};

// Codes that must not act inside a name: the expected text below is the whole name, accent
// included, with no colour set.
constexpr const char* kActingTokens[] = {"*",  "PA", "BU", "TM", "DT", "CF", "PN", "UN",
                                         "UA", "UF", "SN", "BN", "ID", "pa", "un", "bu"};

std::vector<HostileName> buildNames() {
  std::vector<HostileName> names;
  for (const ColourToken& t : kForegroundTokens)
    names.push_back({std::string("foreground `") + t.token, std::string("`") + t.token + "NAME", "NAME", t.colour, -1});
  for (int colour = 0; colour <= 7; ++colour) {
    const std::string digit(1, static_cast<char>('0' + colour));
    names.push_back({"background `B" + digit, "`B" + digit + "NAME", "NAME", -1, colour});
  }
  names.push_back({"background in lower case", "`b2low", "low", -1, 2});
  for (const char* token : kActingTokens)
    names.push_back({std::string("code `") + token, std::string("`") + token + "NAME",
                     std::string("`") + token + "NAME", -1, -1});
  names.push_back({"lone accent at the end", "NAME`", "NAME`", -1, -1});
  names.push_back({"code cut off at the end", "NAME`B", "NAME`B", -1, -1});
  names.push_back({"accent before no code", "`XNAME`", "`XNAME`", -1, -1});
  // The first accent has no code after it and is shown; the second joins with the 4 to set colour
  // 4.
  names.push_back({"doubled accent, then a colour", "``4NAME", "`NAME", 4, -1});
  names.push_back({"colour then clear", "`4RED`*", "RED`*", 4, -1});
  names.push_back({"CP437 above 0x7F", "\x80\x81\x9A\xE1\xFE\xDB\xB0\xFF", "\x80\x81\x9A\xE1\xFE\xDB\xB0\xFF", -1, -1});
  // Each control byte is expected as one question mark, while the printable rest of an escape
  // sequence stays.
  names.push_back({"control bytes", "A\x1B[2J\x07\x08\x0C\x1B[6nZ", "A?[2J????[6nZ", -1, -1});
  // 2 + 2 + 251 makes 255 characters. The first 25 hold both codes and 21 letters, and the colour
  // code shows nothing, so 23 characters remain.
  names.push_back({"255 characters", "`4`*" + std::string(251, 'L'), "`*" + std::string(251, 'L'), 4, -1,
                   "`*" + std::string(21, 'L')});
  return names;
}

}  // namespace

const std::vector<HostileName>& hostileNames() {
  static const std::vector<HostileName> names = buildNames();
  return names;
}
