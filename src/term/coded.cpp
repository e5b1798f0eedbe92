// The colour-code writer: a grave accent followed by a token is carried out
// as a colour change, a clear, a pause, the time or date, a bell or a macro;
// everything else is written as it stands, with bad words masked.

#include "term/coded.h"

#include "base/door_info.h"
#include "host/pc/clock.h"
#include "term/bad_words.h"
#include "term/key_input.h"
#include "term/output.h"

int16_t codedForeground = 0;
int16_t codedBackground = 0;

namespace {

constexpr char kAccent = '`';

// Macro fields are coded text themselves, one level deep: a macro inside a
// field writes its own field as plain text. Fields that name themselves or
// each other so still end, and a field of macros writes a bounded amount.
constexpr int kMacroDepthLimit = 1;

void setForeground(int colour) {
  doorSetColor(colour, codedBackground);
  codedForeground = static_cast<int16_t>(colour);
}

void setBackground(int colour) {
  doorSetColor(codedForeground, colour);
  codedBackground = static_cast<int16_t>(colour);
}

struct OneCharacterCode {
  char token;
  int foreground;  // -1: the screen clear
};

constexpr OneCharacterCode kOneCharacterCodes[] = {
    {'1', 1},  {'2', 2},  {'3', 3},  {'4', 4},  {'5', 5},  {'6', 6},
    {'7', 7},  {'8', 8},  {'9', 9},  {'0', 10}, {'!', 11}, {'@', 12},
    {'#', 13}, {'$', 14}, {'%', 15}, {'^', 0},  {'*', -1},
};

const OneCharacterCode* findOneCharacterCode(char token) {
  for (const OneCharacterCode& code : kOneCharacterCodes)
    if (code.token == token) return &code;
  return nullptr;
}

void writeField(const Str255& field, int depth);

struct TwoLetterCode {
  const char* token;
  void (*action)(int depth);
};

// Caller fields write their own code when empty; the BBS's never do.
void callerMacro(const char* code, const Str255& field, int depth) {
  if (field.empty())
    doorWrite(Str255::ofChar(kAccent) + code);
  else
    writeField(field, depth);
}

void writeTime() {
  const TimeOfDay now = clockTime();
  doorWrite(intToStr(now.hour) + ":" + intToStr(now.minute) + ":" + intToStr(now.second));
}

void writeDate() {
  const CalendarDate today = clockDate();
  doorWrite(intToStr(today.month) + "-" + intToStr(today.day) + "-" + intToStr(today.year));
}

constexpr TwoLetterCode kTwoLetterCodes[] = {
    {"B0", [](int) { setBackground(0); }},
    {"B1", [](int) { setBackground(1); }},
    {"B2", [](int) { setBackground(2); }},
    {"B3", [](int) { setBackground(3); }},
    {"B4", [](int) { setBackground(4); }},
    {"B5", [](int) { setBackground(5); }},
    {"B6", [](int) { setBackground(6); }},
    {"B7", [](int) { setBackground(7); }},
    {"CF", [](int depth) { callerMacro("CF", doorInfo.location, depth); }},
    {"PN", [](int depth) { callerMacro("PN", doorInfo.phone, depth); }},
    {"UN", [](int depth) { callerMacro("UN", doorInfo.userName, depth); }},
    {"UA", [](int depth) { callerMacro("UA", doorInfo.alias, depth); }},
    {"UF", [](int depth) { callerMacro("UF", doorInfo.firstName, depth); }},
    {"SN", [](int depth) { writeField(doorInfo.sysopName, depth); }},
    {"BN", [](int depth) { writeField(doorInfo.bbsName, depth); }},
    {"PA", [](int) { doorReadKey(); }},
    {"TM", [](int) { writeTime(); }},
    {"DT", [](int) { writeDate(); }},
    {"ID", [](int) { doorWrite(doorInfo.programId); }},
    {"BU", [](int) { doorBell(); }},
};

const TwoLetterCode* findTwoLetterCode(const Str255& token) {
  for (const TwoLetterCode& code : kTwoLetterCodes)
    if (token == code.token) return &code;
  return nullptr;
}

// Writes the character at pos, or the bad word that starts there, and
// returns the position of the last character written.
int writePlainAt(const Str255& text, int pos) {
  if (text[pos] != ' ') {
    const int masked = maskBadWordAt(text, pos);
    if (masked > 0) return pos + masked - 1;
  }
  doorWrite(Str255::ofChar(text[pos]));
  return pos;
}

void writePlain(const Str255& text) {
  for (int pos = 0; pos < text.length(); ++pos) pos = writePlainAt(text, pos);
}

// Carries out the code whose accent is at pos, or writes the accent alone
// when none starts there; returns the position of the code's last character.
int writeCodeAt(const Str255& text, int pos, int depth) {
  const Str255 t1 = upperCase(text.substr(pos + 1, 1));
  const Str255 t2 = upperCase(text.substr(pos + 1, 2));
  if (const OneCharacterCode* code = t1.empty() ? nullptr : findOneCharacterCode(t1[0])) {
    if (code->foreground < 0)
      doorClearScreen();
    else
      setForeground(code->foreground);
    return pos + 1;
  }
  if (const TwoLetterCode* code = findTwoLetterCode(t2)) {
    code->action(depth);
    return pos + 2;
  }
  doorWrite(Str255::ofChar(kAccent));
  return pos;
}

void writeCodedAt(const Str255& text, int depth) {
  for (int pos = 0; pos < text.length(); ++pos)
    pos = text[pos] == kAccent ? writeCodeAt(text, pos, depth) : writePlainAt(text, pos);
}

void writeField(const Str255& field, int depth) {
  if (depth >= kMacroDepthLimit)
    writePlain(trimTrailing(field));
  else
    writeCodedAt(trimTrailing(field), depth + 1);
}

}  // namespace

void writeCoded(const Str255& text) { writeCodedAt(text, 0); }

void writeCodedLn(const Str255& text) {
  writeCoded(text);
  doorWriteLn("");
}

void pausePrompt() {
  writeCoded("`7= `%pause `7=");
  doorReadKey();
  doorWrite("\r");
  doorWrite(Str255::repeated(' ', 80));
  doorWrite("\r");
}
