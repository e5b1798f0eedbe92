// PROVISIONAL: stands in until the console, keyboard and terminal land.
#include "host/console.h"
#include "host/keyboard.h"
#include "host/machine.h"
#include "host/video.h"

uint8_t videoMemory[kVideoBytes];
uint16_t videoSegment = 0xB800;
bool snowAvoidance = true;
int displayModeAtStart() { return 3; }
uint8_t conAttr = 7;
void conWindow(int, int, int, int) {}
ConsoleWindow conCurrentWindow() { return {1, 1, 80, 25}; }
void conClear() {}
void conClearEol() {}
void conGotoXY(int, int) {}
int conWhereX() { return 1; }
int conWhereY() { return 1; }
void conWrite(const Str255&) {}
void conWriteChar(char) {}
Str255 conReadLine() { return {}; }
uint16_t conCursorShape() { return 0x0607; }
void conSetCursorShape(uint16_t) {}
bool kbdPressed() { return false; }
char kbdRead() { return 0; }
#include "host/renderer.h"
#include "host/terminal.h"
int conBeepCount() { return 0; }
void kbdQueuePush(char) {}
bool terminalOpen(ConsoleMode, int) { return false; }
bool terminalInUse() { return false; }
int terminalInputFd() { return -1; }
void terminalRestore() {}
void terminalSuspend() {}
void terminalResume() {}
void rendererFlush() {}
void rendererInvalidate() {}
