// PROVISIONAL: stands in until the sysop keys, shell and chat land.
#include "host/keyboard.h"
#include "sysop/chat.h"
#include "sysop/dos_shell.h"
#include "sysop/screen_copy.h"
#include "sysop/sysop_keys.h"

char sysopKey() {
  char key = kbdRead();
  // An extended key arrives as 0 followed by a scan code; reading the code here keeps the next
  // call from taking it for a typed key.
  if (key == 0) kbdRead();
  return key;
}
uint8_t shellScreen[4000];
void dosShell() {}
// Leaves the buffer as it was.
void saveScreen(int, int, int, int, uint8_t*) {}
void restoreScreen(int, int, int, int, const uint8_t*) {}
void replaySavedScreen(const uint8_t*) {}
bool chatActive = false;
void chatMode() {}
void chatWrapWord(Str255&, Str255&, char) {}
void chatScroll(ChatSide) {}
void chatPutChar(char) {}
