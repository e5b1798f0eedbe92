// The output core: every byte goes to the local emulator first and then, on
// a remote call, to the caller. Colour and cursor control exist only as
// ANSI sequences, so with ANSI off none are written at all.

#include "term/output.h"

#include "base/attribute.h"
#include "base/door_info.h"
#include "base/keys.h"
#include "host/pc/console.h"
#include "serial/com_port.h"
#include "term/emulator.h"
#include "term/sysop_hooks.h"
#include "term/text_helpers.h"

namespace {

using ctrl::kBell, ctrl::kEsc, ctrl::kFormFeed;

char ansiDigit(int pcColour) { return static_cast<char>('0' + ansiColourOf(pcColour)); }

void sendToCaller(const Str255& text) {
  if (isRemoteCall()) comSend(text);
}

}  // namespace

void doorWrite(const Str255& text) {
  localWrite(text);
  sendToCaller(text);
}

void doorWriteLn(const Str255& text) {
  doorWrite(text);
  const uint8_t remembered = conAttr;
  doorSetColor(7, 0);
  localWrite("\r\n");
  sendToCaller("\r\n");
  doorSetColor(remembered & 0x0F, remembered >> 4);
}

void doorBell() {
  if (isRemoteCall())
    comSend(Str255::ofChar(kBell));
  else
    localWrite(Str255::ofChar(kBell));
}

void doorSetColor(int fg, int bg) {
  if (!doorInfo.ansi) return;
  localSetColor(fg, bg);
  sendToCaller(ansiColorSequence(attributeOf(fg, bg)));
}

int doorForeground() { return conAttr & 0x0F; }

int doorBackground() { return conAttr >> 4; }

// ESC [H after ESC [2J: BBS terminals home the cursor on the clear itself,
// VT-style terminals (xterm, PuTTY) leave it where it was.
void doorClearScreen() {
  if (doorInfo.ansi)
    doorWrite(Str255::ofChar(kEsc) + "[2J" + Str255::ofChar(kEsc) + "[H");
  else
    doorWrite(Str255::ofChar(kFormFeed));
  sysopHooks.statusLine(false);
}

void doorGotoXY(int column, int row) {
  if (!doorInfo.ansi) return;
  doorWrite(Str255::ofChar(kEsc) + "[" + signedDecimal(row) + ";" + signedDecimal(column) + "H");
}

Str255 ansiColorSequence(Attribute attribute) {
  Str255 sequence = Str255::ofChar(kEsc) + "[0";
  if (attribute & 0x80) sequence.append(";5");
  if (attribute & 0x08) sequence.append(";1");
  sequence.append(";3");
  sequence.append(ansiDigit(attribute & 0x07));
  sequence.append(";4");
  sequence.append(ansiDigit((attribute >> 4) & 0x07));
  sequence.append('m');
  return sequence;
}

void localSetColor(int fg, int bg) { localWrite(ansiColorSequence(attributeOf(fg, bg))); }
