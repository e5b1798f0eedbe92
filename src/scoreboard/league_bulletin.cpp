/*
 * Renders the league's table in the formats of the local one, with a column for the caller's BBS.
 * leagueBulletin first limits places to the entries there are, and the renderers rely on that when
 * they index entries[place - 1]. The table's texts are UTF-8: the ANSI and text forms pass them
 * through shown to get CP437, while JSON takes them as they are.
 */
#include "scoreboard/league_bulletin.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "league/caller_names.h"
#include "scoreboard/bulletin_parts.h"
#include "term/outside_text.h"

namespace {

using namespace bulletin_parts;

constexpr int kNameWidth = 25;
constexpr int kBbsWidth = 20;
// 4 + 1 + 27 + 1 + 22 + 1 + 7 = 63 columns inside the frame.
constexpr int kFrameInner = 4 + 1 + (kNameWidth + 2) + 1 + (kBbsWidth + 2) + 1 + 7;
// (80 - 63 - 2) / 2 = 7, rounded down, so the right margin is one column wider than the left.
constexpr int kFrameIndent = (80 - kFrameInner - 2) / 2;

// Names in the table are UTF-8 of code page 437 glyphs; a BBS's name that
// has a character outside it shows "?" there.
Str255 shown(const std::string& utf8) {
  if (auto name = cp437Name(utf8)) return *name;
  Str255 ascii;
  for (unsigned char c : utf8)
    if (c < 0x80 || c >= 0xC0) ascii.append(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return ascii;
}

std::string indent() { return std::string(kFrameIndent, ' '); }

std::string frameLine(char left, char right, const std::string& inner) {
  return indent() + kFrame + left + inner + right + "\r\n";
}

// The join comes between the two corners here, unlike in frameLine, which takes both corners
// first.
std::string columnsLine(char left, char join, char right, bool rows) {
  return frameLine(left, right, columnBar({4, kNameWidth + 2, kBbsWidth + 2, 7}, join, rows));
}

// The league's name, centred in the frame, its colour codes acting.
std::string leagueNameLine(const std::string& league) {
  // Cut to 61 so that even a full-length name keeps a space on each side.
  const Str255 name = shown(league).substr(0, kFrameInner - 2);
  const int columns = static_cast<int>(outsideTextPlain(name).size());
  // The left spaces and the padded name together must fill the frame: a name of 10 columns gets 26
  // spaces before it and is padded to 37, which makes 63.
  const int left = (kFrameInner - columns) / 2;
  return indent() + kFrame + "\xBA" + kName + std::string(left, ' ') + nameForAnsi(name, kFrameInner - left) +
         kFrame + "\xBA\r\n";
}

// Shows 4, 27, 22 and 7 columns between the bars, the same widths that columnsLine draws; the two
// have to change together.
std::string ansiRow(int place, const LeagueEntry& entry) {
  return indent() + kFrame + "\xBA" + kPlace + " " + rightAligned(place, 2) + " " + kFrame + kSingleBar + kName +
         " " + nameForAnsi(shown(entry.name), kNameWidth) + " " + kFrame + kSingleBar + kName + " " +
         nameForAnsi(shown(entry.bbs), kBbsWidth) + " " + kFrame + kSingleBar + kScore + " " +
         rightAligned(entry.score, 5) + " " + kFrame + "\xBA\r\n";
}

std::string ansiBulletin(const LeagueTable& table, int places) {
  std::string out = kReset;
  out += frameLine('\xC9', '\xBB', repeated(kDoubleBar, kFrameInner));
  out += indent() + kFrame + "\xBA" + kTitle + centred("P A R R O T O N E   L E A G U E", kFrameInner) + kFrame +
         "\xBA\r\n";
  out += leagueNameLine(table.league);
  out += columnsLine('\xCC', '\xD1', '\xB9', places > 0);
  for (int place = 1; place <= places; ++place) out += ansiRow(place, table.entries[place - 1]);
  // One message line takes the place of the rows, and the bars above and below it are drawn
  // without junctions.
  if (places == 0)
    out += indent() + kFrame + "\xBA" + kName + padded("  No league scores yet.", kFrameInner) + kFrame + "\xBA\r\n";
  out += columnsLine('\xC8', '\xCF', '\xBC', places > 0);
  return out + kReset;
}

std::string textBulletin(const LeagueTable& table, int places) {
  std::string out = "Parrotone league";
  // Plain text has no colours, so the league's name is written without its colour codes.
  if (!table.league.empty()) out += ": " + outsideTextPlain(shown(table.league));
  out += "\n\n";
  if (places == 0) return out + "No league scores yet.\n";
  out += "Place  " + padded("Name", kNameWidth) + "  " + padded("BBS", kBbsWidth) + "  Score\n";
  for (int place = 1; place <= places; ++place) {
    const LeagueEntry& entry = table.entries[place - 1];
    // The BBS is followed directly by a score 7 wide, which includes the two-space gap before the
    // heading "Score".
    out += rightAligned(place, 5) + "  " + nameForText(shown(entry.name), kNameWidth) + "  " +
           nameForText(shown(entry.bbs), kBbsWidth) + rightAligned(entry.score, 7) + "\n";
  }
  return out;
}

std::string jsonBulletin(const LeagueTable& table, int places) {
  // Made an array explicitly, so a table without entries prints an empty list rather than null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int place = 1; place <= places; ++place) {
    const LeagueEntry& e = table.entries[place - 1];
    list.push_back({{"place", place}, {"name", e.name}, {"score", e.score}, {"bbs", e.bbs},
                    {"address", ftnText(e.address)}, {"date", e.date}});
  }
  const nlohmann::ordered_json json = {{"league", table.league}, {"places", list}};
  return json.dump(2) + "\n";
}

}  // namespace

std::string leagueBulletin(const LeagueTable& table, int places, BulletinFormat format) {
  // Asking for 100 places of a table with 12 entries gives 12, and an empty table gives 0, for
  // which the ANSI and text forms print their "No league scores yet." message.
  places = std::min(places, static_cast<int>(table.entries.size()));
  switch (format) {
    case BulletinFormat::Ansi:
      return ansiBulletin(table, places);
    case BulletinFormat::Text:
      return textBulletin(table, places);
    case BulletinFormat::Json:
      return jsonBulletin(table, places);
  }
  return {};
}
