/*
 * Reads a text drop file line by line into doorInfo, where a field's place is fixed by the reads
 * and skips before it. Adding or removing one shifts every later field.
 */
#include "base/door_info.h"
#include "door/drop_file_text.h"
#include "door/drop_files.h"
#include "door/whole_number.h"

namespace {
const DropFileNames kTribbs = {"tribbs.sys", "TRIBBS.SYS", "TRIBBS.SYS",
                               "\xFE ERROR reading from file: ", "!"};
}

void readTribbs() {
  TextFile file;
  openDropFile(file, kTribbs);
  skipLines(file, 1);
  doorInfo.userName = readTextLine(file);  // 2
  skipLines(file, 1);
  doorInfo.securityLevel = low16(readNumberLine(file));  // 4
  skipLines(file, 1);
  doorInfo.ansi = readTextLine(file) == "Y";  // 6
  // Held at the 16-bit limits, whereas the level, node and port keep their low 16 bits.
  doorInfo.minutesAllowed = minutesField(readNumberLine(file));
  skipLines(file, 3);
  doorInfo.node = low16(readNumberLine(file));  // 11
  doorInfo.comPort = low16(readNumberLine(file));
  doorInfo.baudRate = readNumberLine(file);
  skipLines(file, 2);
  if (readTextLine(file) == "Y") doorInfo.errorCorrecting = true;  // 16
  skipLines(file, 2);
  // The alias has its own line here, so it may differ from userName.
  doorInfo.alias = readTextLine(file);  // 19
  closeDropFile(file, kTribbs);
}
