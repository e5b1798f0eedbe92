// Key input and the door's watchdogs: carrier, time limit and inactivity.
// Local keys are served first and always pass through the sysop-key handler;
// caller bytes never do.

#include "term/key_input.h"

#include "base/door_info.h"
#include "base/keys.h"
#include "host/dos/door_log.h"
#include "host/dos/process.h"
#include "host/pc/clock.h"
#include "host/pc/keyboard.h"
#include "serial/com_port.h"
#include "term/key_watch.h"
#include "term/output.h"
#include "term/sysop_hooks.h"

namespace {

constexpr int32_t kTicksPerSecond = 18;
using ctrl::kEsc;

// Waits for a caller byte or a local key with the watchdogs running. Returns
// the caller's byte, or -1 when a local key is waiting.
int waitForInput() {
  KeyWatch watch;
  keyWatchStart(watch);
  sysopHooks.statusLine(false);
  keyWatchCarrier();
  for (;;) {
    if (kbdPressed()) return -1;
    if (isRemoteCall() && comCharReady()) {
      if (kbdPressed()) return -1;
      return comReadByte();
    }
    keyWatchCheck(watch);
    keyWatchCarrierInPass();
  }
}

}  // namespace

KeyPress doorReadKeyPress() {
  for (;;) {
    const int callerByte = waitForInput();
    clockQuietEnds();  // the watchdogs' deadlines were this wait's alone
    if (callerByte >= 0) return {static_cast<char>(callerByte), false};
    const char key = sysopHooks.sysopKey();
    if (key != 0) return {key, true};
  }
}

char doorReadKey() { return doorReadKeyPress().key; }

bool doorKeyWaiting() {
  if (kbdPressed()) return true;
  return isRemoteCall() && comCharReady();
}

int16_t waitRemoteByte(int16_t seconds) {
  uint16_t lastTick = clockTicks();
  int32_t ticksLeft = kTicksPerSecond * seconds;
  // One clock read a pass: the host's idle wait ends at the tick that read
  // names, so each pass sees the next tick.
  for (;;) {
    if (!carrierPresent()) {
      logEvent(DoorEvent::CallerHungUp);
      halt(0);
    }
    if (comCharReady()) return comReadByte();
    const uint16_t tick = clockTicks();
    if (tick != lastTick) {
      --ticksLeft;
      lastTick = tick;
      if (ticksLeft <= 0) return -1;
    }
  }
}

bool detectAnsi() {
  if (!isRemoteCall()) return true;
  while (comCarrier() && comCharReady()) comReadByte();
  Str255 query = Str255::ofChar(kEsc) + "[6n";
  for (int i = 0; i < 4; ++i) query.append("\b \b");
  doorWrite(query);
  const int16_t reply = waitRemoteByte(doorInfo.baudRate < 2400 ? 6 : 3);
  if (reply != kEsc) return false;
  while (comCarrier() && waitRemoteByte(1) != -1) {
  }
  return true;
}
