/*
 * Fills the caller record from CALLINFO.BBS, where a field is known only by its line's position.
 * Reads and skips each use up whole lines, so one more or one fewer shifts every field after it.
 * Read errors are tested once, at the close.
 */
#include "base/door_info.h"
#include "door/drop_file_text.h"
#include "door/drop_files.h"
#include "door/whole_number.h"

namespace {
const DropFileNames kCallinfo = {"callinfo.bbs", "callinfo.bbs", "CALLINFO.BBS",
                                 "\xFE ERROR reading from file: ", "!"};

// Line 2's speed code; any other code leaves baudRate as it was.
void applySpeedCode(int32_t code) {
  switch (code) {
    case 0: doorInfo.baudRate = 2400; break;
    case 1: doorInfo.baudRate = 300; break;
    case 2: doorInfo.baudRate = 1200; break;
    case 3: doorInfo.baudRate = 9600; break;
    case 4: doorInfo.baudRate = 19200; break;
    case 5: doorInfo.baudRate = 0; break;
    default: break;
  }
}
}  // namespace

void readCallinfo() {
  TextFile file;
  openDropFile(file, kCallinfo);
  doorInfo.userName = readTextLine(file);  // 1
  doorInfo.alias = doorInfo.userName;
  applySpeedCode(wholeNumber(readTextLine(file)));
  doorInfo.location = readTextLine(file);  // 3
  doorInfo.securityLevel = low16(readNumberLine(file));
  doorInfo.minutesAllowed = minutesField(readNumberLine(file));
  doorInfo.ansi = readTextLine(file) == "COLOR";  // 6
  skipLines(file, 10);
  doorInfo.phone = readTextLine(file);  // 17
  skipLines(file, 11);
  doorInfo.comPort = readPortLine(file);  // 29
  skipLines(file, 3);
  // Any other text, an empty line included, sets the flag; nothing here clears it.
  if (readTextLine(file) != "Normal Connection") doorInfo.errorCorrecting = true;  // 33
  skipLines(file, 1);
  doorInfo.node = low16(readNumberLine(file));  // 35
  closeDropFile(file, kCallinfo);
}
