#include "game/main_flow.h"

#include "base/door_info.h"
#include "base/program_version.h"
#include "door/startup.h"
#include "game/menus.h"
#include "game/play.h"
#include "game/version_screen.h"
#include "host/dos/multitasker.h"
#include "term/coded.h"

namespace {

void setIdentity() {
  doorInfo.programName = kProgramName;
  doorInfo.versionMajor = kVersionMajor;
  doorInfo.versionMinor = kVersionMinor;
  doorInfo.programId = doorInfo.programName + " v" + intToStr(kVersionMajor) + "." + intToStr(kVersionMinor);
  maxLevel = kMaxLevel;
}

}  // namespace

void parrotoneMain() {
  doorInit();
  setBadWordFile("BADWORDS.DAT");
  detectMultitasker();
  setIdentity();
  versionScreen();
  optionsMenu();
}

