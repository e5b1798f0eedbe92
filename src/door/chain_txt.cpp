/*
 * Fills the caller record from CHAIN.TXT by counting lines, so the reads and skips must stay in
 * the file's order.
 */
#include "base/door_info.h"
#include "door/drop_file_text.h"
#include "door/drop_files.h"
#include "door/whole_number.h"

namespace {
const DropFileNames kChainTxt = {"CHAIN.TXT", "CHAIN.TXT", "CHAIN.TXT",
                                 "\xFE ERROR reading from file: ", "!"};
}

void readChainTxt() {
  TextFile file;
  openDropFile(file, kChainTxt);
  skipLines(file, 1);
  doorInfo.alias = readTextLine(file);  // 2
  doorInfo.userName = readTextLine(file);
  skipLines(file, 7);
  doorInfo.securityLevel = low16(readNumberLine(file));  // 11
  skipLines(file, 2);
  doorInfo.ansi = readTextLine(file) == "1";  // 14
  skipLines(file, 1);
  // Seconds left ("15286.00" from WWIV); the quotient is truncated toward zero.
  doorInfo.minutesAllowed = minutesField(readNumberLine(file) / 60);  // 16
  skipLines(file, 3);
  doorInfo.baudRate = readNumberLine(file);  // 20
  // The port is read as a bare number here; readPortLine would pass over its first three
  // characters.
  doorInfo.comPort = low16(readNumberLine(file));
  closeDropFile(file, kChainTxt);
}
