#pragma once
// A screen in several colours with the cursor in the middle of it, for the
// tests that take the screen over and give it back. It uses neither FF nor
// yellow on black, so the bytes that follow it are easy to find.

#include <string>

#include "base/door_info.h"
#include "door/startup.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "sysop/sysop_keys.h"
#include "term/output.h"

inline void drawRepaintScene() {
  doorSetColor(12, 1);
  doorGotoXY(5, 3);
  doorWrite("red on blue");
  doorSetColor(10, 0);
  doorGotoXY(1, 22);
  doorWrite(Str255::repeated('g', 80));
  doorGotoXY(1, 23);
  doorWrite(Str255::repeated('h', 78));
  doorSetColor(11, 4);
  doorGotoXY(40, 12);
  doorWrite("cursor here");
}

inline std::string cursorAndColour() {
  return std::to_string(conWhereX()) + "," + std::to_string(conWhereY()) + " " +
         std::to_string(doorForeground()) + "/" + std::to_string(doorBackground());
}

// Starts the door, draws the scene, lets one local key through sysopKey
// and reports the cursor and colour before and after it. The screen stays
// as it is for 30 seconds; the farewell at the end stays local.
inline void takeOverAndGiveBack() {
  doorInit();
  drawRepaintScene();
  scenarioReport(cursorAndColour() + "|");
  sysopKey();
  scenarioReport(cursorAndColour());
  sleepMs(30000);
  doorInfo.baudRate = 0;
}
