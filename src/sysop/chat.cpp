/*
 * Runs a live conversation between the local keyboard and the caller, then repaints the screen
 * that was there before. chatMode picks a split screen when ANSI is on or detected, with a row and
 * column kept for each side; otherwise both sides type into one stream at a shared cursor. To wrap
 * a word, the current row is read back from video memory into chatRows, a buffer that scrolling
 * overwrites too.
 */
#include "sysop/chat.h"

#include <optional>

#include "base/door_info.h"
#include "base/keys.h"
#include "host/dos/door_log.h"
#include "host/pc/console.h"
#include "host/pc/keyboard.h"
#include "serial/com_port.h"
#include "sysop/screen_copy.h"
#include "sysop/status_line.h"
#include "sysop/sysop_keys.h"
#include "term/call_time.h"
#include "term/key_input.h"
#include "term/key_watch.h"
#include "term/output.h"

bool chatActive = false;

namespace {

using ctrl::kBackspace, ctrl::kFormFeed, ctrl::kReturn;
using ctrl::kEsc;
constexpr char kBlank = ' ';
constexpr char kRubOut[] = "\b \b";

// Each cell takes a character byte and an attribute byte: 80 x 25 x 2 = 4000.
uint8_t chatScreen[4000];
uint8_t chatRows[640];  // four saved screen rows
int32_t lastRefresh;

int16_t sysopRow, sysopCol, callerRow, callerCol;
std::optional<ChatSide> lastSide;

// The two halves of the split screen.
int colourOf(ChatSide side) { return side == ChatSide::Sysop ? 15 : 11; }
int topRowOf(ChatSide side) { return side == ChatSide::Sysop ? 1 : 12; }
int scrollRowOf(ChatSide side) { return topRowOf(side) + 10; }
int restartRowOf(ChatSide side) { return topRowOf(side) + 4; }
// Returns a reference, so callers move the side's stored position through it.
int16_t& rowOf(ChatSide side) { return side == ChatSide::Sysop ? sysopRow : callerRow; }
int16_t& colOf(ChatSide side) { return side == ChatSide::Sysop ? sysopCol : callerCol; }

void writeChar(char c) { doorWrite(Str255::ofChar(c)); }

// The character of the saved cell at column x of the first saved row.
char savedChar(int x) { return static_cast<char>(chatRows[(x - 1) * 2]); }

void drawBanner() {
  doorGotoXY(1, 11);
  doorSetColor(14, 0);
  doorWrite(Str255::repeated('\xCD', 80));
  doorGotoXY(33, 11);
  doorWrite("[");
  doorSetColor(10, 0);
  doorWrite(" Chat Mode ");
  doorSetColor(14, 0);
  doorWrite("]");
}

void newLine(ChatSide side) {
  int16_t& row = rowOf(side);
  ++row;
  colOf(side) = 1;
  // For the sysop, reaching row 11 moves rows 7-10 up to 1-4 and typing goes on at row 5; for the
  // caller, row 22 leads to row 16.
  if (row == scrollRowOf(side)) {
    chatScroll(side);
    row = static_cast<int16_t>(restartRowOf(side));
  }
  doorGotoXY(1, row);
}

// The 80th key of a line: the unfinished word moves to the next line.
void wrapLine(ChatSide side, char key) {
  // The row must be copied out of chatRows before newLine, whose scroll may overwrite that buffer.
  // The rub-outs in chatWrapWord must also come first, while the cursor is still at the end of
  // this row.
  saveScreen(1, rowOf(side), 80, rowOf(side), chatRows);
  Str255 line;
  for (int x = 1; x <= 79; ++x) line.append(savedChar(x));
  Str255 rest;
  chatWrapWord(line, rest, key);
  newLine(side);
  doorWrite(rest);
  colOf(side) = static_cast<int16_t>(rest.length() + 1);
}

// Returns false when the key ends the chat.
bool splitChatKey(ChatSide side, char key) {
  if (key == kFormFeed) return true;
  // Both sides share one real cursor, so it is moved and recoloured when the typing side changes;
  // the reset in splitChat makes the first key do this too.
  if (lastSide != side) {
    lastSide = side;
    doorSetColor(colourOf(side), 0);
    doorGotoXY(colOf(side), rowOf(side));
  }
  if (side == ChatSide::Sysop && key == kEsc) return false;
  int16_t& col = colOf(side);
  // A blank typed at column 79 acts as Return, as no word is left to carry down.
  if (key == kReturn || (key == kBlank && col == 79)) {
    newLine(side);
  } else if (key == kBackspace) {
    if (col != 1) {
      doorWrite(kRubOut);
      --col;
    }
  } else if (col != 80) {
    writeChar(key);
    ++col;
  } else {
    wrapLine(side, key);
  }
  return true;
}

void splitChat() {
  doorClearScreen();
  drawBanner();
  doorGotoXY(1, 1);
  doorSetColor(15, 0);
  sysopRow = 1;
  sysopCol = 1;
  callerRow = 12;
  callerCol = 1;
  lastSide.reset();
  for (;;) {
    keyWatchCarrierInPass();
    if (!kbdPressed() && !(isRemoteCall() && comCharReady())) continue;
    // A key belongs to the sysop only when it came from the local keyboard,
    // so nothing the caller types can end the chat.
    const KeyPress press = doorReadKeyPress();
    const ChatSide side = press.local ? ChatSide::Sysop : ChatSide::Caller;
    if (!splitChatKey(side, press.key)) return;
  }
}

void refreshStatusEachMinute() {
  if (secondsSince(lastRefresh) > 60) {
    statusLine(false);
    lastRefresh = secondsOfDay();
  }
}

void plainChatKey(char key) {
  if (key == kReturn) {
    doorWriteLn("");
    doorWriteLn("");
  } else if (key == kBlank || key == kBackspace) {
    writeChar(key);
  } else {
    chatPutChar(key);
  }
}

void plainChat() {
  doorSetColor(13, 0);
  doorWriteLn("");
  doorWriteLn("Chat mode entered..........");
  doorWriteLn("");
  for (;;) {
    keyWatchCarrier();
    refreshStatusEachMinute();
    if (kbdPressed()) {
      doorSetColor(15, 0);
      const char key = sysopKey();
      if (key == kEsc) break;
      // A 0 means sysopKey has already carried out a hot key, so there is nothing to show.
      if (key != 0) plainChatKey(key);
    }
    if (isRemoteCall() && comCharReady()) {
      doorSetColor(11, 0);
      plainChatKey(static_cast<char>(comReadByte()));
    }
  }
  doorSetColor(13, 0);
  doorWriteLn("");
  doorWriteLn("Chat mode ended..........");
  keyWatchSleep(1000);
}

}  // namespace

void chatMode() {
  // Set before any key is read, so that F10 during the chat cannot start a second one inside it.
  chatActive = true;
  logEvent(DoorEvent::ChatEntered);
  lastRefresh = secondsOfDay();
  const int cursorX = conWhereX();
  const int cursorY = conWhereY();
  const int fg = doorForeground();
  const int bg = doorBackground();
  saveScreen(1, 1, 80, 25, chatScreen);
  if (doorInfo.ansi || detectAnsi())
    splitChat();
  else
    plainChat();
  chatActive = false;
  logEvent(DoorEvent::ChatLeft);
  repaintSavedScreen(chatScreen, cursorX, cursorY, fg, bg);
}

void chatWrapWord(Str255& line, Str255& rest, char key) {
  rest.clear();
  if (key == kBlank) return;
  const int blank = line.findLast(kBlank);
  // With no blank in the row there is no word to move: the row stays whole and the key alone
  // starts the next one.
  if (blank < 0) {
    doorWriteLn("");
    rest.append(key);
    return;
  }
  // Erase the last word and the blank before it from the end of the line.
  for (int i = blank; i < line.length(); ++i) doorWrite(kRubOut);
  // In a 79-character line with its last blank at index 74, five rub-outs remove the blank and
  // four letters; rest becomes those letters plus the key, and wrapLine sets the column to 6.
  rest = line.substr(blank + 1) + key;
  line.truncate(blank);
}

void chatScroll(ChatSide side) {
  const int top = topRowOf(side);
  saveScreen(1, top + 6, 80, top + 9, chatRows);
  doorGotoXY(1, top);
  for (int i = 0; i < 10; ++i) doorWriteLn("\x1B[K");
  doorGotoXY(1, top);
  doorSetColor(colourOf(side), 0);
  // The 320 characters fill exactly four rows, each running into the next at the right margin.
  // Saved attributes are skipped, so the text takes the side's colour.
  for (int i = 0; i < 4 * 80; ++i) writeChar(static_cast<char>(chatRows[i * 2]));
}

void chatPutChar(char key) {
  if (conWhereX() != 80) {
    writeChar(key);
    return;
  }
  const int y = conWhereY();
  saveScreen(1, y, 79, y, chatRows);
  // The search stops at column 2; with no blank from there on, the key is simply written in column
  // 80.
  int blank = 79;
  while (blank >= 2 && savedChar(blank) != kBlank) --blank;
  if (blank < 2) {
    writeChar(key);
    return;
  }
  // The word after the last blank moves to the next line, then the key.
  for (int x = blank + 1; x <= 79; ++x) doorWrite(kRubOut);
  // With the blank at column 74, five rub-outs bring the cursor from 80 back to 75, and columns
  // 75-79 are then rewritten from the saved row.
  doorWriteLn(" ");
  for (int x = blank + 1; x <= 79; ++x) writeChar(savedChar(x));
  writeChar(key);
}
