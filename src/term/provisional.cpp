// PROVISIONAL: stands in until the terminal I/O lands.
#include "term/coded.h"
#include "term/emulator.h"
#include "term/key_input.h"
#include "term/output.h"

// output.cpp defines this function too, so a program can link only one of the two files.
void doorWrite(const Str255&) {}
void doorWriteLn(const Str255&) {}
void doorBell() {}
void doorSetColor(int, int) {}
// Fixed answers, since doorSetColor above keeps nothing.
int doorForeground() { return 7; }
int doorBackground() { return 0; }
void doorClearScreen() {}
void doorGotoXY(int, int) {}
Str255 ansiColorSequence(uint8_t) { return {}; }
void localSetColor(int, int) {}
Str255 escapeBuffer;
int16_t savedRow = 1;
int16_t savedColumn = 1;
void emulatorPutChar(char) {}
void localWrite(const Str255&) {}
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
// Consumes no digits, so a loop that expects the rest to shrink makes no progress.
Str255 takeNumber(const Str255& text, uint16_t& number) { number = 0; return text; }
int16_t codedForeground = 7;
int16_t codedBackground = 0;
void writeCoded(const Str255&) {}
void writeCodedLn(const Str255&) {}
void pausePrompt() {}
Str255 intToStr(int32_t) { return {}; }
Str255 trimTrailing(const Str255& text) { return text; }
void setBadWordFile(const Str255&) {}
// Returns 0 at once instead of waiting for a key.
char doorReadKey() { return 0; }
bool doorKeyWaiting() { return false; }
// -1 is the answer for no byte in time, given here without any delay.
int16_t waitRemoteByte(int16_t) { return -1; }
bool detectAnsi() { return true; }
