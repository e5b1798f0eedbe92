#include "sysop/dos_shell.h"

#include "base/door_info.h"
#include "host/dos/door_log.h"
#include "host/dos/files.h"
#include "host/dos/process.h"
#include "host/pc/bios.h"
#include "host/pc/console.h"
#include "serial/com_port.h"
#include "sysop/screen_copy.h"
#include "term/key_watch.h"
#include "term/output.h"

uint8_t shellScreen[4000];

namespace {

constexpr uint8_t kDosCall = 0x21;

uint8_t currentDrive() {
  Registers regs;
  regs.setAh(0x19);
  intr(kDosCall, regs);
  return regs.al();
}

void selectDrive(uint8_t drive) {
  Registers regs;
  regs.setAh(0x0E);
  regs.dx = drive;
  intr(kDosCall, regs);
}

bool callerHungUp() { return isRemoteCall() && !comCarrier(); }

// The sysop's own screen while the caller waits: the door's window blanked,
// a hint on how to come back, then the command interpreter, which is hung
// up on when the caller hangs up.
void runCommandInterpreter() {
  conAttr = 7;
  conClear();
  conWrite("Type EXIT to return to the door.....\r\n");
  const Str255 comspec = getEnv("COMSPEC");
  if (!comspec.empty()) runCommandInterpreter(comspec, callerHungUp);
}

}  // namespace

void dosShell() {
  const int cursorX = conWhereX();
  const int cursorY = conWhereY();
  const int fg = doorForeground();
  const int bg = doorBackground();
  saveScreen(1, 1, 80, 25, shellScreen);

  doorSetColor(14, 0);
  doorWriteLn("");
  doorWriteLn("Your sysop has dropped to DOS.....");

  const uint8_t drive = currentDrive();
  const Str255 directory = currentDirectory();
  logEvent(DoorEvent::ShellEntered);
  runCommandInterpreter();
  logEvent(DoorEvent::ShellLeft);
  selectDrive(drive);
  changeDirectory(directory);
  ioCheck();

  restoreScreen(1, 1, 80, 25, shellScreen);
  conGotoXY(cursorX, cursorY);
  keyWatchCarrier();
  repaintSavedScreen(shellScreen, cursorX, cursorY, fg, bg);
}
