// The local ANSI emulator. The state is the length of escapeBuffer: empty is
// plain text, ESC alone is Escape, ESC "[" is Bracket, and anything longer
// is a sequence collecting its parameters.

#include "term/emulator.h"

#include "host/console.h"

Str255 escapeBuffer;
int16_t savedRow = 1;
int16_t savedColumn = 1;

namespace {

constexpr char kEsc = 0x1B;

enum EmulatorState { kText, kEscape, kBracket, kParameters };

EmulatorState currentState() {
  switch (escapeBuffer.length()) {
    case 0: return kText;
    case 1: return kEscape;
    case 2: return kBracket;
    default: return kParameters;
  }
}

void resetSequence() { escapeBuffer.clear(); }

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
    {kEsc, [] { escapeBuffer = Str255::ofChar(kEsc); }},
    {0x00, [] {}},
    {0x08, eraseLeft},
    {0x7F, eraseLeft},
    {0x09, tabToNextStop},
    {0x0C, conClear},
};

void textState(char ch) {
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

void escapeState(char ch) {
  if (ch == '[') {
    escapeBuffer.append(ch);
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

void bracketState(char ch) {
  if (isDigit(ch)) {
    escapeBuffer.append(ch);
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

// PC colour numbers in ANSI colour order (red and blue, brown and cyan swap).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void applyColourParameter(uint16_t n) {
  if (n == 0) {
    conAttr = 0x07;
  } else if (n == 1) {
    conAttr |= 0x08;
  } else if (n == 5) {
    conAttr |= 0x80;
  } else if (n >= 30 && n <= 37) {
    conAttr = static_cast<uint8_t>((conAttr & ~0x07) | kAnsiToPc[n - 30]);
  } else if (n >= 40 && n <= 47) {
    conAttr = static_cast<uint8_t>((conAttr & ~0x70) | (kAnsiToPc[n - 40] << 4));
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

void parametersState(char ch) {
  if (isDigit(ch) || ch == ';') {
    escapeBuffer.append(ch);  // lost when the buffer is full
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

constexpr void (*kStateHandlers[])(char) = {textState, escapeState, bracketState,
                                             parametersState};

}  // namespace

void emulatorPutChar(char ch) { kStateHandlers[currentState()](ch); }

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
