// The local ANSI emulator: a state machine over the bytes sent to the
// caller. escapeBuffer holds the sequence collected so far: ESC in the
// Escape state, ESC "[" in Bracket, ESC "[" and the parameters in
// Parameters.

#include "term/emulator.h"

#include "base/attribute.h"
#include "base/keys.h"
#include "host/pc/console.h"

EscapeState escapeState = EscapeState::Text;
Str255 escapeBuffer;
int16_t savedRow = 1;
int16_t savedColumn = 1;

namespace {

using ctrl::kEsc;

void collect(char ch, EscapeState next) {
  escapeBuffer.append(ch);  // lost when the buffer is full
  escapeState = next;
}

void resetSequence() { emulatorReset(); }

// Targets keep only their low 8 bits, as a byte-wide position would; the
// console ignores a position outside the window.
void gotoTarget(int column, int row) { conGotoXY(column & 0xFF, row & 0xFF); }

void moveCursorBy(int columns, int rows) {
  gotoTarget(conWhereX() + columns, conWhereY() + rows);
}

// Text state.

void eraseLeft() {
  if (conWhereX() == 1) return;
  conWrite("\b \b");
}

void tabToNextStop() {
  do {
    conWriteChar(' ');
  } while (conWhereX() % 8 != 1);
}

struct ControlAction {
  char ch;
  void (*action)();
};

constexpr ControlAction kTextControls[] = {
    {kEsc, [] { collect(kEsc, EscapeState::Escape); }},
    {0x00, [] {}},
    {ctrl::kBackspace, eraseLeft},
    {ctrl::kDelete, eraseLeft},
    {ctrl::kTab, tabToNextStop},
    {ctrl::kFormFeed, conClear},
};

void textStep(char ch) {
  for (const ControlAction& control : kTextControls) {
    if (control.ch == ch) {
      control.action();
      return;
    }
  }
  conWriteChar(ch);
}

// Escape state: only "[" continues a sequence; anything else shows the ESC
// glyph and the character as they are. A second ESC starts a new sequence.

void escapeStep(char ch) {
  if (ch == '[') {
    collect(ch, EscapeState::Bracket);
    return;
  }
  conWriteChar(kEsc);
  if (ch == kEsc) return;
  conWriteChar(ch);
  resetSequence();
}

// Bracket state: sequences without parameters.

constexpr ControlAction kBracketFinals[] = {
    {'s',
     [] {
       savedRow = static_cast<int16_t>(conWhereY());
       savedColumn = static_cast<int16_t>(conWhereX());
     }},
    {'u', [] { gotoTarget(savedColumn, savedRow); }},
    {'K', conClearEol},
    {'H', [] { conGotoXY(1, 1); }},
    {'F', [] { conGotoXY(1, 1); }},
    {'A', [] { moveCursorBy(0, -1); }},
    {'B', [] { moveCursorBy(0, 1); }},
    {'C', [] { moveCursorBy(1, 0); }},
    {'D', [] { moveCursorBy(-1, 0); }},
};

void bracketStep(char ch) {
  if (isDigit(ch)) {
    collect(ch, EscapeState::Parameters);
    return;
  }
  resetSequence();
  for (const ControlAction& final : kBracketFinals) {
    if (final.ch == ch) {
      final.action();
      return;
    }
  }
}

// Parameters state: the parameter text reaches the action followed by the
// final character, so number parsing always stops inside it.

void cursorPosition(const Str255& parameters) {
  uint16_t row = 0;
  Str255 rest = takeNumber(parameters, row);
  if (rest[0] != ';') {
    gotoTarget(1, row);
    return;
  }
  rest = rest.substr(1);
  if (!isDigit(rest[0])) return;
  uint16_t column = 0;
  takeNumber(rest, column);
  gotoTarget(column, row);
}

uint16_t firstNumber(const Str255& parameters) {
  uint16_t n = 0;
  takeNumber(parameters, n);
  return n;
}

void eraseDisplay(const Str255& parameters) {
  if (firstNumber(parameters) == 2) conClear();
}

void applyColourParameter(uint16_t n) {
  if (n == 0) {
    conAttr = 0x07;
  } else if (n == 1) {
    conAttr |= 0x08;
  } else if (n == 5) {
    conAttr |= 0x80;
  } else if (n >= 30 && n <= 37) {
    conAttr = static_cast<uint8_t>((conAttr & ~0x07) | pcColourOfAnsi(n - 30));
  } else if (n >= 40 && n <= 47) {
    conAttr = static_cast<uint8_t>((conAttr & ~0x70) | (pcColourOfAnsi(n - 40) << 4));
  }
}

void selectColours(const Str255& parameters) {
  Str255 rest = parameters;
  for (;;) {
    uint16_t n = 0;
    rest = takeNumber(rest, n);
    applyColourParameter(n);
    if (rest[0] != ';') return;
    rest = rest.substr(1);
  }
}

struct ParameterAction {
  char final;
  void (*action)(const Str255& parameters);
};

constexpr ParameterAction kParameterFinals[] = {
    {'H', cursorPosition},
    {'F', cursorPosition},
    {'A', [](const Str255& p) { moveCursorBy(0, -firstNumber(p)); }},
    {'B', [](const Str255& p) { moveCursorBy(0, firstNumber(p)); }},
    {'C', [](const Str255& p) { moveCursorBy(firstNumber(p), 0); }},
    {'D', [](const Str255& p) { moveCursorBy(-firstNumber(p), 0); }},
    {'J', eraseDisplay},
    {'m', selectColours},
};

void parametersStep(char ch) {
  if (isDigit(ch) || ch == ';') {
    collect(ch, EscapeState::Parameters);
    return;
  }
  Str255 parameters = escapeBuffer.substr(2);
  parameters.append(ch);
  resetSequence();
  for (const ParameterAction& final : kParameterFinals) {
    if (final.final == ch) {
      final.action(parameters);
      return;
    }
  }
}

constexpr void (*kStateHandlers[])(char) = {textStep, escapeStep, bracketStep,
                                             parametersStep};

}  // namespace

void emulatorPutChar(char ch) { kStateHandlers[static_cast<int>(escapeState)](ch); }

void emulatorReset() {
  escapeBuffer.clear();
  escapeState = EscapeState::Text;
}

void localWrite(const Str255& text) {
  for (int i = 0; i < text.length(); ++i) emulatorPutChar(text[i]);
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

Str255 takeNumber(const Str255& text, uint16_t& number) {
  number = 0;
  int i = 0;
  while (isDigit(text[i])) {
    number = static_cast<uint16_t>(number * 10 + (text[i] - '0'));
    ++i;
  }
  return text.substr(i);
}
