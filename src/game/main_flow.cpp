#include "game/main_flow.h"

#include "base/door_info.h"
#include "door/startup.h"
#include "game/menus.h"
#include "game/play.h"
#include "game/version_screen.h"
#include "host/dos/multitasker.h"
#include "term/coded.h"

namespace {

void setIdentity() {
  doorInfo.programId = "Parrotone v1.0";
  doorInfo.programName = "Parrotone";
  doorInfo.versionMajor = 1;
  doorInfo.versionMinor = 0;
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

