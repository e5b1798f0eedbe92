/*
 * Fills doorInfo from a text drop file purely by line position. Each read takes one line and
 * skipLines passes over the unused ones, so the statements must stay in the file's order; the
 * trailing numbers give the line being read.
 */
#include "base/door_info.h"
#include "door/drop_file_text.h"
#include "door/drop_files.h"
#include "door/whole_number.h"

namespace {
const DropFileNames kSfdoors = {"sfdoors.dat", "sfdoors.dat", "SFDOORS.DAT",
                                "\xFE ERROR reading from file: ", "!"};
}

void readSfdoors() {
  TextFile file;
  openDropFile(file, kSfdoors);
  skipLines(file, 1);
  doorInfo.userName = readTextLine(file);  // 2
  doorInfo.alias = doorInfo.userName;
  skipLines(file, 2);
  doorInfo.baudRate = readNumberLine(file);  // 5
  doorInfo.comPort = low16(readNumberLine(file));
  doorInfo.minutesAllowed = minutesField(readNumberLine(file));
  skipLines(file, 2);
  doorInfo.ansi = readTextLine(file) == "TRUE";  // 10
  doorInfo.securityLevel = low16(readNumberLine(file));
  skipLines(file, 9);
  // Any other text leaves the flag as it was, unlike ansi above, which is assigned either way.
  if (readTextLine(file) == "TRUE") doorInfo.errorCorrecting = true;  // 21
  skipLines(file, 2);
  doorInfo.node = low16(readNumberLine(file));  // 24
  closeDropFile(file, kSfdoors);
}
