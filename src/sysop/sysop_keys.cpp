#include "sysop/sysop_keys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/door_info.h"
#include "base/keys.h"
#include "host/dos/door_log.h"
#include "host/dos/process.h"
#include "host/pc/keyboard.h"
#include "sysop/chat.h"
#include "sysop/dos_shell.h"
#include "sysop/status_line.h"

namespace {

// The caller's time is held at the limits of its 16-bit field: five more
// minutes past the largest would wrap to a negative time and end the call.
void changeMinutes(int delta) {
  doorInfo.minutesAllowed = static_cast<int16_t>(std::clamp<int32_t>(
      doorInfo.minutesAllowed + delta, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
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
