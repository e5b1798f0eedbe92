/*
 * Renders a ScoreBoard as one string in the chosen format. All three renderers walk the places
 * from 1 and skip the empty ones without renumbering, so an entry keeps its own place number. The
 * ANSI form is a fixed frame whose title, bars and rows must all fill the same inner width.
 */
#include "scoreboard/bulletin.h"

#include <nlohmann/json.hpp>

#include "scoreboard/bulletin_parts.h"

namespace {

using namespace bulletin_parts;

constexpr int kNameWidth = 25;  // as on the door's own table
constexpr int kFrameIndent = 19;
// The place column 4, a bar 1, the name 25 with a space on each side 27, a bar 1 and the score 7
// make 40. With the two frame sides that is 42 columns, and an indent of 19 centres it on an
// 80-column screen.
constexpr int kFrameInner = 40;

bool anyScore(const ScoreBoard& board) {
  for (int place = 1; place <= kScorePositions; ++place)
    if (!emptyPlace(board.places[place])) return true;
  return false;
}

std::string frameLine(char left, char right, const std::string& inner) {
  return std::string(kFrameIndent, ' ') + kFrame + left + inner + right + "\r\n";
}

// The colour codes add bytes but no columns. What shows is 4 + 1 + 27 + 1 + 7 columns, so a change
// of width here must also be made in kFrameInner and in both columnBar calls.
std::string ansiRow(int place, const ScoreEntry& entry) {
  return std::string(kFrameIndent, ' ') + kFrame + "\xBA" + kPlace + " " + rightAligned(place, 2) + " " + kFrame +
         kSingleBar + kName + " " + nameForAnsi(entry.name, kNameWidth) + " " + kFrame + kSingleBar + kScore + " " +
         rightAligned(entry.score, 5) + " " + kFrame + "\xBA\r\n";
}

std::string ansiBulletin(const ScoreBoard& board) {
  const std::string title = "P A R R O T O N E   S C O R E S";
  const bool rows = anyScore(board);
  std::string out = kReset;
  out += frameLine('\xC9', '\xBB', repeated(kDoubleBar, kFrameInner));
  out += std::string(kFrameIndent, ' ') + kFrame + "\xBA" + kTitle + centred(title, kFrameInner) +
         kFrame + "\xBA\r\n";
  // The junctions point down to the column lines of the rows; an empty table gets a straight bar,
  // since its one message line has no columns.
  out += frameLine('\xCC', '\xB9', columnBar({4, kNameWidth + 2, 7}, '\xD1', rows));
  for (int place = 1; place <= kScorePositions; ++place)
    if (!emptyPlace(board.places[place])) out += ansiRow(place, board.places[place]);
  if (!rows)
    out += std::string(kFrameIndent, ' ') + kFrame + "\xBA" + kName + padded("  No scores yet.", kFrameInner) +
           kFrame + "\xBA\r\n";
  out += frameLine('\xC8', '\xBC', columnBar({4, kNameWidth + 2, 7}, '\xCF', rows));
  return out + kReset;
}

std::string textBulletin(const ScoreBoard& board) {
  std::string out = "Parrotone high scores\n\n";
  if (!anyScore(board)) return out + "No scores yet.\n";
  out += "Place  " + padded("Name", kNameWidth) + "  Score\n";
  for (int place = 1; place <= kScorePositions; ++place) {
    const ScoreEntry& entry = board.places[place];
    if (emptyPlace(entry)) continue;
    // Seven columns for the score cover the two-space gap and the five letters of the heading
    // "Score", so the last digit stands under the "e".
    out += rightAligned(place, 5) + "  " + nameForText(entry.name, kNameWidth) + rightAligned(entry.score, 7) +
           "\n";
  }
  return out;
}

std::string jsonBulletin(const ScoreBoard& board) {
  nlohmann::ordered_json places = nlohmann::ordered_json::array();
  for (int place = 1; place <= kScorePositions; ++place) {
    const ScoreEntry& entry = board.places[place];
    // The names are CP437, and the JSON library's dump throws on bytes that are not valid UTF-8,
    // hence the conversion.
    if (!emptyPlace(entry)) places.push_back({{"place", place}, {"name", inUtf8(entry.name)}, {"score", entry.score}});
  }
  return places.dump(2) + "\n";
}

}  // namespace

std::string bulletin(const ScoreBoard& board, BulletinFormat format) {
  switch (format) {
    case BulletinFormat::Ansi:
      return ansiBulletin(board);
    case BulletinFormat::Text:
      return textBulletin(board);
    case BulletinFormat::Json:
      return jsonBulletin(board);
  }
  // Reached only with a value outside the enum.
  return {};
}
