#include "sysop/sysop_keys.h"

#include <cstdint>

#include "base/door_info.h"
#include "base/keys.h"
#include "host/dos/door_log.h"
#include "host/dos/process.h"
#include "host/pc/keyboard.h"
#include "sysop/chat.h"
#include "sysop/dos_shell.h"
#include "sysop/status_line.h"

namespace {

// The caller's time runs on as a 16-bit signed number, without bounds.
void changeMinutes(int delta) {
  doorInfo.minutesAllowed = static_cast<int16_t>(doorInfo.minutesAllowed + delta);
  statusLine(false);
}

void hotKey(char scanCode) {
  switch (scanCode) {
    case scan::kAltD:
      dosShell();
      break;
    case scan::kF6:
      changeMinutes(-5);
      break;
    case scan::kF7:
      changeMinutes(5);
      break;
    case scan::kF9:
      logEvent(DoorEvent::SysopEnded);
      halt(0);
    case scan::kF10:
      if (!chatActive) chatMode();
      break;
    case scan::kHome:
      statusPage = (statusPage == 0) ? 1 : 0;
      statusLine(true);
      break;
    default:
      break;
  }
}

}  // namespace

char sysopKey() {
  const char key = kbdRead();
  if (key != 0) return key;
  hotKey(kbdRead());
  return 0;
}
