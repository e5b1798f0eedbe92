#include "game/block_letters.h"

#include <cstring>

#include "game/coded_line.h"

namespace {

// Three rows of half-block cells per letter: '#' a full block, '^' the upper
// half, '_' the lower half, ' ' empty. The fourth row is the band.
struct BlockLetter {
  char letter;
  const char* rows[3];
};

constexpr BlockLetter kLetters[] = {
    {'A', {"_#^^#_", "##__##", "##  ##"}},
    {'D', {"##^^#_", "##  ##", "##__#^"}},
    {'E', {"##^^^^", "##^^  ", "##____"}},
    {'I', {"##", "##", "##"}},
    {'M', {"##_ _##", "##^#^##", "##   ##"}},
    {'N', {"##_ ##", "##^###", "##  ##"}},
    {'O', {"_#^^#_", "##  ##", "^#__#^"}},
    {'P', {"##^^#_", "##__#^", "##    "}},
    {'R', {"##^^#_", "##__#^", "## ^#_"}},
    {'S', {"_#^^^^", " ^^^#_", "____#^"}},
    {'T', {"^^##^^", "  ##  ", "  ##  "}},
    {'U', {"##  ##", "##  ##", "^#__#^"}},
    {'Y', {"##  ##", " ^##^ ", "  ##  "}},
    {'!', {"##", "##", "__"}},
};
constexpr int kLetterGap = 2;

// Colours of each row: red, white, light grey on black; black on blue.
constexpr const char* kRowColours[kBlockLetterRows] = {"`B0`4", "`B0`%", "`B0`7", "`B1`^"};

const BlockLetter* findLetter(char letter) {
  for (const BlockLetter& candidate : kLetters)
    if (candidate.letter == letter) return &candidate;
  return nullptr;
}

int letterWidth(const BlockLetter* letter) {
  return letter ? static_cast<int>(std::strlen(letter->rows[0])) : kLetterGap;
}

int wordWidth(const char* word) {
  int width = 0;
  for (const char* p = word; *p; ++p) width += letterWidth(findLetter(*p)) + (p[1] ? kLetterGap : 0);
  return width;
}

// The character of one letter cell in the given row.
char cellGlyph(char cell, int row) {
  if (row == kBlockLetterRows - 1) return cell == ' ' ? ' ' : glyph::kLightShade;
  switch (cell) {
    case '#': return row == 2 ? glyph::kDarkShade : glyph::kFullBlock;
    case '^': return glyph::kUpperHalf;
    case '_': return glyph::kLowerHalf;
    default: return ' ';
  }
}

void appendLetterRow(Str255& line, const BlockLetter* letter, int row) {
  if (!letter) {
    appendRun(line, "", ' ', kLetterGap);
    return;
  }
  // The band shadows the letter's lowest row.
  const char* cells = letter->rows[row < 3 ? row : 2];
  for (const char* p = cells; *p; ++p) line.append(cellGlyph(*p, row));
}

}  // namespace

void appendBlockRow(Str255& line, const char* word, int row, int width) {
  if (row < 0 || row >= kBlockLetterRows) return;
  int used = wordWidth(word);
  int left = used < width ? (width - used) / 2 : 0;
  appendRun(line, kRowColours[row], ' ', left);
  for (const char* p = word; *p; ++p) {
    appendLetterRow(line, findLetter(*p), row);
    if (p[1]) appendRun(line, "", ' ', kLetterGap);
  }
  appendRun(line, "", ' ', width - left - used);
  if (row == kBlockLetterRows - 1) line.append("`B0");
}
