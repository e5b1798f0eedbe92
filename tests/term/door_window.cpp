#include "door_window.h"

#include "door/door_info.h"
#include "host/clock.h"
#include "host/console.h"

void doorWindow() {
  conWindow(1, 1, 80, 23);
  conClear();
  const TimeOfDay now = clockTime();
  doorInfo.startHour = now.hour;
  doorInfo.startMinute = now.minute;
  doorInfo.startSecond = now.second;
}
