/*
 * Fills the caller record from DOOR32.SYS and, for a telnet call, ties COM1 to the socket whose
 * handle the file gives. The lines are read in order and the file is closed before the emulation,
 * the comm type and the socket are judged, so a failed read is reported ahead of a bad value.
 */
#include "base/door_info.h"
#include "door/drop_file_text.h"
#include "door/drop_files.h"
#include "door/named_line.h"
#include "door/startup_error.h"
#include "door/whole_number.h"
#include "host/inherited_socket.h"

namespace {
const DropFileNames kDoor32Sys = {"door32.sys", "door32.sys", "DOOR32.SYS",
                                  "\xFE ERROR reading from file: ", "!"};

constexpr int32_t kCommLocal = 0;
constexpr int32_t kCommSerial = 1;
constexpr int32_t kCommTelnet = 2;
constexpr int32_t kEmulationAnsi = 1;
// Line 10's words for its numbers 0-3, as some BBSes write it.
const char* const kEmulationWords[] = {"ASCII", "ANSI", "AVATAR", "RIP"};

void door32Error(const char* prefix) {
  startupError(prefix, upperCase(doorInfo.dropPath), Str255(kDoor32Sys.shownName) + "!");
}

// Serial and telnet calls both appear as COM1. A telnet call with speed 0 gets
// kSpeedShownWithoutModem, since a baudRate of 0 would make it local. Any other type is set up as
// local, with the file's speed kept in localCallSpeed; readDoor32 reports unknown types later.
void setConnection(int32_t commType, int32_t baudRate) {
  if (commType == kCommSerial || commType == kCommTelnet) {
    doorInfo.comPort = 1;
    doorInfo.baudRate = baudRate;
    if (commType == kCommTelnet && baudRate == 0) doorInfo.baudRate = kSpeedShownWithoutModem;
  } else {
    doorInfo.comPort = 0;
    doorInfo.baudRate = 0;
    localCallSpeed = baudRate;
  }
}

// Digits alone cannot produce it, and being below kEmulationAnsi it leaves ANSI off.
constexpr int32_t kNoEmulation = -1;

// Line 10: the emulation's number, or its word in any letter case; an empty
// or missing line is 0. kNoEmulation for any other text.
int32_t readEmulationLine(TextFile& file) {
  Str255 text = upperCase(readTextLine(file));
  trimBlanks(text);
  // A word's place in the table is its number: "avatar" is upper-cased and gives 2.
  for (int32_t number = 0; number < 4; ++number)
    if (text == kEmulationWords[number]) return number;
  // Nine digits always fit an int32_t, so the sum below cannot overflow.
  if (text.length() > 9) return kNoEmulation;
  int32_t number = 0;
  for (int i = 0; i < text.length(); ++i) {
    if (text[i] < '0' || text[i] > '9') return kNoEmulation;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// A line named on the command line wins over the handle in the file.
void connectTelnetSocket(int32_t handle) {
  if (comLineNamed(1)) return;
  // The handle is tested first, so one that is not an open socket is never passed on to be
  // connected.
  if (!isOpenSocket(handle) || !connectComToSocket(1, handle))
    door32Error("\xFE ERROR: No open socket for the handle in file: ");
}
}  // namespace

void readDoor32() {
  TextFile file;
  openDropFile(file, kDoor32Sys);
  int32_t commType = readNumberLine(file);  // 1
  int32_t handle = readNumberLine(file);
  setConnection(commType, readNumberLine(file));  // 3
  skipLines(file, 2);                             // BBS software, user record
  doorInfo.userName = readTextLine(file);         // 6
  doorInfo.alias = readTextLine(file);
  doorInfo.securityLevel = low16(readNumberLine(file));
  doorInfo.minutesAllowed = minutesField(readNumberLine(file));
  const int32_t emulation = readEmulationLine(file);  // 10
  doorInfo.ansi = emulation >= kEmulationAnsi;
  doorInfo.node = low16(readNumberLine(file));
  closeDropFile(file, kDoor32Sys);
  if (emulation == kNoEmulation) dropFileReadFailed(kDoor32Sys);
  if (commType < kCommLocal || commType > kCommTelnet)
    door32Error("\xFE ERROR: Unknown comm type in file: ");
  if (commType == kCommTelnet) connectTelnetSocket(handle);
}
