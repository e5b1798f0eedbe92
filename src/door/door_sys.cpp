#include "base/door_info.h"
#include "door/drop_file_text.h"
#include "door/drop_files.h"
#include "door/named_line.h"
#include "door/whole_number.h"

namespace {
const DropFileNames kDoorSys = {"door.sys", "door.sys", "DOOR.SYS",
                                "\xFE ERROR: Could not read from file: ", ""};
}

void readDoorSys() {
  TextFile file;
  openDropFile(file, kDoorSys);
  doorInfo.comPort = readPortLine(file);  // 1
  // Both branches read one line, which keeps the count right. With port 0 the speed goes to
  // localCallSpeed, and baudRate stays 0.
  if (doorInfo.comPort != 0) {
    doorInfo.baudRate = readNumberLine(file);  // 2
  } else {
    doorInfo.baudRate = 0;  // a local call on the BBS, unless a line is named
    localCallSpeed = wholeNumber(readTextLine(file));
  }
  skipLines(file, 1);
  doorInfo.node = low16(readNumberLine(file));  // 4
  skipLines(file, 5);
  doorInfo.userName = readTextLine(file);  // 10
  doorInfo.location = readTextLine(file);
  doorInfo.phone = readTextLine(file);
  skipLines(file, 2);
  doorInfo.securityLevel = low16(readNumberLine(file));  // 15
  skipLines(file, 3);
  doorInfo.minutesAllowed = minutesField(readNumberLine(file));  // 19
  doorInfo.ansi = readTextLine(file) == "GR";
  skipLines(file, 15);
  doorInfo.alias = readTextLine(file);  // 36
  skipLines(file, 1);
  if (readTextLine(file) == "Y") doorInfo.errorCorrecting = true;  // 38
  closeDropFile(file, kDoorSys);
}
