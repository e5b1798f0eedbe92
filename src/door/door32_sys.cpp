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

void door32Error(const char* prefix) {
  startupError(prefix, upperCase(doorInfo.dropPath), Str255(kDoor32Sys.shownName) + "!");
}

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

// A line named on the command line wins over the handle in the file.
void connectTelnetSocket(int32_t handle) {
  if (comLineNamed(1)) return;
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
  doorInfo.ansi = readNumberLine(file) >= kEmulationAnsi;  // 10
  doorInfo.node = low16(readNumberLine(file));
  closeDropFile(file, kDoor32Sys);
  if (commType < kCommLocal || commType > kCommTelnet)
    door32Error("\xFE ERROR: Unknown comm type in file: ");
  if (commType == kCommTelnet) connectTelnetSocket(handle);
}
