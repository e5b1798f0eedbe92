#include "game/main_flow.h"

#include "base/door_info.h"
#include "base/program_version.h"
#include "door/startup.h"
#include "game/menus.h"
#include "game/play.h"
#include "game/version_screen.h"
#include "host/dos/multitasker.h"
#include "host/dos/process.h"
#include "term/coded.h"
#include "term/key_input.h"
#include "term/output.h"

namespace {

void setIdentity() {
  doorInfo.programName = kProgramName;
  doorInfo.versionMajor = kVersionMajor;
  doorInfo.versionMinor = kVersionMinor;
  doorInfo.programId = doorInfo.programName + " v" + intToStr(kVersionMajor) + "." + intToStr(kVersionMinor);
  maxLevel = kMaxLevel;
}

// Every screen of the game is drawn by cursor positioning. A caller whose
// drop file says no ANSI is asked, so that an ANSI terminal plays; one that
// does not answer is told why and goes back to the BBS.
void requireAnsi() {
  if (!isRemoteCall() || doorInfo.ansi) return;
  if (detectAnsi()) {
    doorInfo.ansi = true;
    return;
  }
  doorWriteLn("Parrotone needs an ANSI terminal. Returning to the BBS.");
  halt(0);
}

}  // namespace

void parrotoneMain() {
  doorInit();
  setBadWordFile("BADWORDS.DAT");
  detectMultitasker();
  setIdentity();
  requireAnsi();
  versionScreen();
  optionsMenu();
}

