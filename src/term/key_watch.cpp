#include "term/key_watch.h"

#include "door/door_info.h"
#include "host/clock.h"
#include "host/process.h"
#include "serial/com_port.h"
#include "sysop/status_line.h"
#include "term/output.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kPeriodSeconds = 60;
constexpr int kIdlePeriodsAllowed = 3;

int32_t secondsSinceMidnight() {
  const TimeOfDay now = clockTime();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

int32_t secondsSince(int32_t start) {
  const int32_t now = secondsSinceMidnight();
  return now < start ? now + kSecondsPerDay - start : now - start;
}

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
  watch.periodStart = secondsSinceMidnight();
  watch.idlePeriods = 0;
}

void keyWatchCarrier() {
  if (isRemoteCall() && !comCarrier()) endCall("Loss of Carrier Detected!  Returning to BBS!", false);
}

void keyWatchCheck(KeyWatch& watch) {
  if (secondsSince(watch.periodStart) > kPeriodSeconds) {
    statusLine(false);
    watch.periodStart = secondsSinceMidnight();
    if (++watch.idlePeriods == kIdlePeriodsAllowed) endCall("Keyboard input time has expired!", true);
  }
  if (minutesLeft() < 1) endCall("Sorry, your time has expired!", true);
}
