/*
 * Declares the global record that the drop-file readers fill and other code consults. A default
 * stands wherever a reader leaves its field alone.
 */
#pragma once
// The one record of the caller, the BBS and the connection.

#include <cstdint>

#include "base/str255.h"

struct DoorInfo {
  Str255 userName;
  Str255 firstName;
  Str255 programId;
  Str255 location;
  Str255 phone;
  bool ansi = true;
  int16_t securityLevel = 0;
  int32_t baudRate = 0;  // 0: local call
  int16_t minutesAllowed = 60;
  Str255 bbsName;
  Str255 sysopName;
  int32_t lockedBaud = 0;
  // File names are appended to it directly, so readConfig ends it with a separator before a drop
  // file is read.
  Str255 dropPath;
  Str255 alias;
  bool errorCorrecting = false;
  int16_t node = 1;
  int16_t irq = 0;
  Str255 programName;
  int16_t versionMajor = 0;
  int16_t versionMinor = 0;
  bool configOk = false;
  int16_t comPort = 0;
  uint16_t startHour = 0;
  uint16_t startMinute = 0;
  uint16_t startSecond = 0;
};

extern DoorInfo doorInfo;

inline bool isRemoteCall() { return doorInfo.baudRate != 0; }
