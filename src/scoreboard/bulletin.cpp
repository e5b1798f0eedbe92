#include "scoreboard/bulletin.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "base/cp437_glyphs.h"
#include "term/outside_text.h"

namespace {

constexpr int kNameWidth = 25;  // as on the door's own table
constexpr int kFrameIndent = 19;
constexpr int kFrameInner = 40;

const char* const kFrame = "\x1B[0;36m";
const char* const kTitle = "\x1B[1;33m";
const char* const kPlace = "\x1B[0;37m";
const char* const kName = "\x1B[1;37m";
const char* const kScore = "\x1B[1;32m";
const char* const kReset = "\x1B[0m";

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string rightAligned(int number, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*d", width, number);
  return text;
}

std::string centred(const std::string& text, size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  return padded(std::string((width - text.size()) / 2, ' ') + text, width);
}

bool anyScore(const ScoreBoard& board) {
  for (int place = 1; place <= kScorePositions; ++place)
    if (!emptyPlace(board.places[place])) return true;
  return false;
}

// A name as the door's table shows it: cut to its column first, then its
// colour codes act and every other code shows as its characters.
Str255 nameInColumn(const Str255& name) { return name.substr(0, kNameWidth); }

std::string nameForAnsi(const Str255& name) {
  Attribute colour = 0x0F;  // kName's bright white on black
  const Str255 cut = nameInColumn(name);
  const size_t columns = outsideTextPlain(cut).size();
  return outsideTextAnsi(cut, colour) + kName + std::string(kNameWidth - columns, ' ');
}

std::string nameForText(const Str255& name) { return padded(outsideTextPlain(nameInColumn(name)), kNameWidth); }

// CP437 box characters.
const std::string kDoubleBar(1, '\xCD'), kSingleBar(1, '\xB3');
std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}


std::string frameLine(char left, char right, const std::string& inner) {
  return std::string(kFrameIndent, ' ') + kFrame + left + inner + right + "\r\n";
}

std::string ansiRow(int place, const ScoreEntry& entry) {
  return std::string(kFrameIndent, ' ') + kFrame + "\xBA" + kPlace + " " + rightAligned(place, 2) + " " + kFrame +
         kSingleBar + kName + " " + nameForAnsi(entry.name) + " " + kFrame + kSingleBar + kScore + " " +
         rightAligned(entry.score, 5) + " " + kFrame + "\xBA\r\n";
}

std::string ansiBulletin(const ScoreBoard& board) {
  const std::string title = "P A R R O T O N E   S C O R E S";
  std::string out = kReset;
  out += frameLine('\xC9', '\xBB', repeated(kDoubleBar, kFrameInner));
  out += std::string(kFrameIndent, ' ') + kFrame + "\xBA" + kTitle + centred(title, kFrameInner) +
         kFrame + "\xBA\r\n";
  out += frameLine('\xCC', '\xB9', repeated(kDoubleBar, 4) + "\xD1" + repeated(kDoubleBar, kNameWidth + 2) + "\xD1" +
                                       repeated(kDoubleBar, 7));
  for (int place = 1; place <= kScorePositions; ++place)
    if (!emptyPlace(board.places[place])) out += ansiRow(place, board.places[place]);
  if (!anyScore(board))
    out += std::string(kFrameIndent, ' ') + kFrame + "\xBA" + kName + padded("  No scores yet.", kFrameInner) +
           kFrame + "\xBA\r\n";
  out += frameLine('\xC8', '\xBC', repeated(kDoubleBar, 4) + "\xCF" + repeated(kDoubleBar, kNameWidth + 2) + "\xCF" +
                                       repeated(kDoubleBar, 7));
  return out + kReset;
}

std::string textBulletin(const ScoreBoard& board) {
  std::string out = "Parrotone high scores\n\n";
  if (!anyScore(board)) return out + "No scores yet.\n";
  out += "Place  " + padded("Name", kNameWidth) + "  Score\n";
  for (int place = 1; place <= kScorePositions; ++place) {
    const ScoreEntry& entry = board.places[place];
    if (emptyPlace(entry)) continue;
    out += rightAligned(place, 5) + "  " + nameForText(entry.name) + rightAligned(entry.score, 7) +
           "\n";
  }
  return out;
}

std::string inUtf8(const Str255& name) {
  std::string text;
  for (int i = 0; i < name.length(); ++i) {
    char bytes[3];
    text.append(bytes, static_cast<size_t>(cp437ToUtf8(name.byteAt(i), bytes)));
  }
  return text;
}

std::string jsonBulletin(const ScoreBoard& board) {
  nlohmann::ordered_json places = nlohmann::ordered_json::array();
  for (int place = 1; place <= kScorePositions; ++place) {
    const ScoreEntry& entry = board.places[place];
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
  return {};
}
