/*
 * Ends a waiting call on lost carrier, used-up time or repeated idle periods. A wait calls
 * keyWatchStart once and keyWatchCheck on each pass, and its KeyWatch carries the period start and
 * idle count between passes. A check that returns has also told the clock the next second at which
 * something falls due.
 */
#include "term/key_watch.h"

#include "base/door_info.h"
#include "host/dos/door_log.h"
#include "host/dos/process.h"
#include "host/pc/clock.h"
#include "host/pc/ports.h"
#include "serial/com_port.h"
#include "term/call_time.h"
#include "term/output.h"
#include "term/sysop_hooks.h"

namespace {

constexpr int32_t kPeriodSeconds = 60;
constexpr int32_t kSecondsPerDay = 86400;
constexpr int kIdlePeriodsAllowed = 3;
constexpr char kCarrierLost[] = "Loss of Carrier Detected!  Returning to BBS!";

[[noreturn]] void endCall(const char* message, bool pause) {
  doorGotoXY(1, 23);
  doorSetColor(14, 0);
  doorWriteLn("");
  doorWriteLn(message);
  if (pause) sleepMs(1000);
  halt(0);
}

[[noreturn]] void carrierLost() {
  logEvent(DoorEvent::CallerHungUp);
  endCall(kCarrierLost, false);
}

}  // namespace

void keyWatchStart(KeyWatch& watch) {
  watch.periodStart = secondsOfDay();
  watch.idlePeriods = 0;
}

bool carrierPresent() {
  irqDisable();
  const bool present = comCarrier();
  irqEnable();
  return present;
}

void keyWatchCarrier() {
  if (isRemoteCall() && !comCarrier()) carrierLost();
}

void keyWatchCarrierInPass() {
  if (isRemoteCall() && !carrierPresent()) carrierLost();
}

void keyWatchCheck(KeyWatch& watch) {
  int32_t periodSeconds = secondsSince(watch.periodStart);
  if (periodSeconds > kPeriodSeconds) {
    sysopHooks.statusLine(false);
    watch.periodStart = secondsOfDay();
    periodSeconds = 0;
    // The count goes back to 0 only in keyWatchStart, so the periods add up within one wait.
    if (++watch.idlePeriods == kIdlePeriodsAllowed) {
      logEvent(DoorEvent::Inactivity);
      endCall("Keyboard input time has expired!", true);
    }
  }
  if (minutesLeft() < 1) {
    logEvent(DoorEvent::TimeUsedUp);
    endCall("Sorry, your time has expired!", true);
  }
  // Nothing is due before the period ends or the caller's time is used up.
  const int32_t now = (watch.periodStart + periodSeconds) % kSecondsPerDay;
  // The period test is strict, so 20 seconds in, the end is 61 - 20 = 41 seconds away.
  const int32_t periodLeft = kPeriodSeconds + 1 - periodSeconds;
  const int32_t timeLeft = doorInfo.minutesAllowed * 60 - callSecondsAt(now);
  // Wraps past midnight: 86390 + 41 becomes second 31 of the next day.
  clockQuietUntil((now + (periodLeft < timeLeft ? periodLeft : timeLeft)) % kSecondsPerDay);
}

void keyWatchSleep(uint32_t ms) { sleepMsWatched(ms, keyWatchCarrier); }
