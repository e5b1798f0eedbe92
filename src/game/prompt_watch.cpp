/*
 * Checks a polled prompt for lost carrier, idle time and the call's time limit, in that order. The
 * prompt owns the PromptWatch, which carries the idle count from one check to the next.
 */
#include "game/prompt_watch.h"

#include "door/door_info.h"
#include "host/clock.h"
#include "host/process.h"
#include "serial/com_port.h"
#include "sysop/status_line.h"
#include "term/output.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kIdlePeriodSeconds = 60;
constexpr int kIdlePeriodsAllowed = 3;

int32_t secondsOfDay() {
  TimeOfDay now = clockTime();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

int32_t secondsSince(int32_t start) {
  int32_t now = secondsOfDay();
  // Handles one passing of midnight: from 86390 to 5 is 5 + 86400 - 86390 = 15 seconds.
  return now >= start ? now - start : now + kSecondsPerDay - start;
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

// Must come before the first check, since a periodStart of 0 would count from midnight.
void promptWatchStart(PromptWatch& watch) {
  watch.periodStart = secondsOfDay();
  watch.idlePeriods = 0;
}

void promptWatchCheck(PromptWatch& watch) {
  if (isRemoteCall() && !comCarrier()) endCall("Loss of Carrier Detected!  Returning to BBS!", false);
  // A period ends once more than 60 seconds have passed; the third one ends the call.
  if (secondsSince(watch.periodStart) > kIdlePeriodSeconds) {
    statusLine(false);
    watch.periodStart = secondsOfDay();
    if (++watch.idlePeriods >= kIdlePeriodsAllowed) endCall("Keyboard input time has expired!", true);
  }
  if (minutesLeft() < 1) endCall("Sorry, your time has expired!", true);
}
