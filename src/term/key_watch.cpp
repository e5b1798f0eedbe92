#include "term/key_watch.h"

#include "door/door_info.h"
#include "host/clock.h"
#include "host/process.h"
#include "serial/com_port.h"
#include "sysop/status_line.h"
#include "term/output.h"

namespace {

constexpr int32_t kPeriodSeconds = 60;
constexpr int kIdlePeriodsAllowed = 3;

[[noreturn]] void endCall(const char* message, bool pause) {
  doorGotoXY(1, 23);
  doorSetColor(14, 0);
  doorWriteLn("");
  doorWriteLn(message);
  if (pause) sleepMs(1000);
  halt(0);
}

}  // namespace

void keyWatchStart(KeyWatch& watch) {
  watch.periodStart = secondsOfDay();
  watch.idlePeriods = 0;
}

void keyWatchCarrier() {
  if (isRemoteCall() && !comCarrier()) endCall("Loss of Carrier Detected!  Returning to BBS!", false);
}

void keyWatchCheck(KeyWatch& watch) {
  if (secondsSince(watch.periodStart) > kPeriodSeconds) {
    statusLine(false);
    watch.periodStart = secondsOfDay();
    if (++watch.idlePeriods == kIdlePeriodsAllowed) endCall("Keyboard input time has expired!", true);
  }
  if (minutesLeft() < 1) endCall("Sorry, your time has expired!", true);
}
