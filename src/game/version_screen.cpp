#include "game/version_screen.h"

#include "base/door_info.h"
#include "host/dos/multitasker.h"
#include "term/coded.h"
#include "term/key_watch.h"
#include "term/output.h"

namespace {

constexpr uint16_t kOs2Kind = 2;

// The program's name and version, coloured, after the given lead-in.
Str255 nameAndVersion(const char* leadIn) {
  return Str255(leadIn) + doorInfo.programName + " `1v`3" + intToStr(doorInfo.versionMajor) + "`9.`3" +
         intToStr(doorInfo.versionMinor) + "`9.";
}

void writeCredits() {
  writeCodedLn("`1Game design and programming by `!Harbor Softlabs");
  writeCodedLn("`1Brought to your BBS by `!Tollbury");
}

// The host's version: major and minor from the high and low byte; OS/2
// reports its version in the low byte alone.
Str255 hostVersionText() {
  int major = hostVersion >> 8;
  int minor = hostVersion & 0xFF;
  if (hostKind == kOs2Kind) {
    switch (minor) {
      case 10: return "1`9.`!0";
      case 20: return "2`9.`!0";
      case 21: return "2`9.`!1";
      case 22: return "2`9.`!2";
      case 30: return "3`9.`!0";
      case 40: return "4`9.`!0";
      case 50: return "5`9.`!0";
      default: break;
    }
  }
  return intToStr(major) + "`9.`!" + intToStr(minor);
}

}  // namespace

void versionScreen() {
  doorWriteLn("");
  writeCodedLn(nameAndVersion("`!"));
  writeCredits();
  doorWriteLn("");
  writeCoded(Str255("`1Running under`9: `!") + hostName + " `1v`!");
  writeCoded(hostVersionText());
  doorWriteLn("");
  doorWriteLn("");
  pausePrompt();
}

void exitScreen() {
  doorWriteLn("");
  writeCodedLn(nameAndVersion("`B0`1Thank you for playing `!"));
  writeCredits();
  writeCodedLn("`1Released `!21 December 2026`1, free for every BBS`^");
  doorWriteLn("");
  keyWatchSleep(2000);
}
