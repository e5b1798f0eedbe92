// PROVISIONAL: stands in until the console, keyboard and terminal land.
#include "host/console.h"
#include "host/keyboard.h"
#include "host/machine.h"
#include "host/video.h"

#include "host/renderer.h"
#include "host/terminal.h"
bool terminalOpen(ConsoleMode, int) { return false; }
bool terminalInUse() { return false; }
int terminalInputFd() { return -1; }
void terminalRestore() {}
void terminalSuspend() {}
void terminalResume() {}
void rendererFlush() {}
void rendererInvalidate() {}
void rendererRingBell() {}
