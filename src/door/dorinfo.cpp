/*
 * Fills the caller record from DORINFO1.DEF by line position. The name stands on two lines and is
 * joined here; with no separate alias read, the joined name serves as the alias too.
 */
#include "base/door_info.h"
#include "door/drop_file_text.h"
#include "door/drop_files.h"
#include "door/whole_number.h"

namespace {
const DropFileNames kDorinfo = {"dorinfo1.def", "dorinfo1.def", "DORINFO1.DEF",
                                "\xFE ERROR reading from file: ", ""};
}

void readDorinfo() {
  TextFile file;
  openDropFile(file, kDorinfo);
  skipLines(file, 3);
  doorInfo.comPort = readPortLine(file);  // 4
  // "2400 BAUD,N,8,1": the number ends at the blank, the rest is skipped.
  doorInfo.baudRate = readNumberLine(file);
  skipLines(file, 1);
  Str255 firstName = readTextLine(file);  // 7
  Str255 lastName = readTextLine(file);
  doorInfo.userName = firstName + " " + lastName;
  doorInfo.alias = doorInfo.userName;
  doorInfo.location = readTextLine(file);  // 9
  doorInfo.ansi = readTextLine(file) == "1";
  doorInfo.securityLevel = low16(readNumberLine(file));  // 11
  doorInfo.minutesAllowed = minutesField(readNumberLine(file));
  closeDropFile(file, kDorinfo);
}
