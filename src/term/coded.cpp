// The colour-code writer: a grave accent followed by a token is carried out
// as a colour change, a clear, a pause, the time or date, a bell or a macro;
// everything else is written as it stands, with bad words masked.

#include "term/coded.h"

#include "base/door_info.h"
#include "host/pc/clock.h"
#include "term/bad_words.h"
#include "term/key_input.h"
#include "term/outside_text.h"
#include "term/output.h"

int16_t codedForeground = 0;
int16_t codedBackground = 0;

namespace {

constexpr char kAccent = '`';
constexpr char kClearToken = '*';

// The sysop's fields (the BBS's and the sysop's name) are coded text
// themselves, one level deep: a macro inside one writes its own field as
// plain text. Fields that name themselves or each other so still end, and a
// field of macros writes a bounded amount.
constexpr int kMacroDepthLimit = 1;

void setForeground(int colour) {
  doorSetColor(colour, codedBackground);
  codedForeground = static_cast<int16_t>(colour);
}

void setBackground(int colour) {
  doorSetColor(codedForeground, colour);
  codedBackground = static_cast<int16_t>(colour);
}

void applyColourCode(const ColourCode& code) {
  if (code.background)
    setBackground(code.colour);
  else
    setForeground(code.colour);
}

void writeField(const Str255& field, int depth);

struct TwoLetterCode {
  const char* token;
  void (*action)(int depth);
};

// Caller fields write their own code when empty; the BBS's never do. They
// came from outside: only their colour codes act.
void callerMacro(const char* code, const Str255& field) {
  if (field.empty())
    doorWrite(Str255::ofChar(kAccent) + code);
  else
    writeOutsideText(trimTrailing(field));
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
    {"CF", [](int) { callerMacro("CF", doorInfo.location); }},
    {"PN", [](int) { callerMacro("PN", doorInfo.phone); }},
    {"UN", [](int) { callerMacro("UN", doorInfo.userName); }},
    {"UA", [](int) { callerMacro("UA", doorInfo.alias); }},
    {"UF", [](int) { callerMacro("UF", doorInfo.firstName); }},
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
  const ColourCode colour = colourCodeAt(text, pos);
  if (colour.length > 0) {
    applyColourCode(colour);
    return pos + colour.length - 1;
  }
  if (text[pos + 1] == kClearToken) {
    doorClearScreen();
    return pos + 1;
  }
  if (const TwoLetterCode* code = findTwoLetterCode(upperCase(text.substr(pos + 1, 2)))) {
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

namespace {

// Outside text on both screens: its colour codes set the coded colours, its
// characters pass the word masking.
class DoorSink : public OutsideTextSink {
 public:
  void setColour(const ColourCode& code) override { applyColourCode(code); }
  int show(const Str255& text, int pos) override {
    const char shown = shownCharacter(text[pos]);
    if (shown != text[pos]) {
      doorWrite(Str255::ofChar(shown));
      return pos;
    }
    return writePlainAt(text, pos);
  }
};

}  // namespace

void writeOutsideText(const Str255& text) {
  DoorSink sink;
  writeOutsideTextTo(text, sink);
}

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
