/*
 * Gives terminal tests the window of rows 1-23, either with the call's start time set or from a
 * wholly cleared screen and reset emulator.
 */
#include "door_window.h"

#include "base/door_info.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "term/emulator.h"

void doorWindow() {
  conWindow(1, 1, 80, 23);
  conClear();
  const TimeOfDay now = clockTime();
  doorInfo.startHour = now.hour;
  doorInfo.startMinute = now.minute;
  doorInfo.startSecond = now.second;
}

void clearedDoorScreen() {
  // The clear reaches no further than the window, so it is widened first.
  conWindow(1, 1, 80, 25);
  conAttr = 0x07;
  conClear();
  conWindow(1, 1, 80, 23);
  emulatorReset();
}
