#include "door/startup.h"

#include "base/door_info.h"
#include "door/startup_error.h"
#include "door/whole_number.h"
#include "host/dos/door_log.h"
#include "host/dos/process.h"
#include "host/dos/signals.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "host/pc/serial_ports.h"
#include "host/pc/video.h"
#include "serial/com_port.h"
#include "sysop/status_line.h"
#include "sysop/sysop_keys.h"
#include "term/call_time.h"
#include "term/hold_watch.h"
#include "term/output.h"
#include "term/sysop_hooks.h"

namespace {
void setFirstName() {
  int blank = doorInfo.userName.find(' ');
  doorInfo.firstName = blank < 0 ? doorInfo.userName : doorInfo.userName.substr(0, blank);
}

// The second argument, when it is not "/L", picks a non-standard IRQ.
void setIrq() {
  if (paramCount() < 2) return;
  int32_t irq = wholeNumber(paramStr(2));
  if (irq < 0 || irq > 15) startupError("\xFE ERROR: Invalid Nonstandard IRQ!");
  doorInfo.irq = static_cast<int16_t>(irq);
}

// The emulated card raises the IRQ that the command line names, as the real
// card was set to it.
void openSerialPort() {
  serialPortSetIrq(doorInfo.comPort, doorInfo.irq);
  comOpen(doorInfo.comPort);
  comConfigure(doorInfo.lockedBaud != 0 ? doorInfo.lockedBaud : doorInfo.baudRate, 8, 0, 1);
}

bool callStarted = false;  // the caller's time is counted

void recordStartTime() {
  callStarted = true;
  TimeOfDay now = clockTime();
  doorInfo.startHour = now.hour;
  doorInfo.startMinute = now.minute;
  doorInfo.startSecond = now.second;
}

void prepareLocalScreen() {
  snowAvoidance = false;
  conAttr = 7;
  conClear();
  conWindow(1, 1, 80, 23);
  statusLine(true);
}

// After SIGHUP nobody is there, on either side.
bool callerCanSeeFarewell() {
  if (hangUpSignalled()) return false;
  if (doorInfo.baudRate == 0) return true;
  return comPort.isOpen && comCarrier();
}

// A run-time error tells the caller, in one line, why the game ends.
void writeErrorFarewell() {
  doorGotoXY(1, 23);
  doorSetColor(14, 0);
  doorWriteLn("");
  doorWriteLn("Sorry, an error has ended the game!  Returning to BBS!");
}

// Its blanks show only in colour: a caller without ANSI is sent none.
void writeFarewell(bool longForm) {
  if (isRemoteCall() && !doorInfo.ansi) {
    sleepMs(2000);
    return;
  }
  doorSetColor(10, 0);
  doorWrite(Str255::repeated(' ', 11));
  if (longForm) {
    doorSetColor(9, 0);
    doorWrite(Str255::repeated(' ', 2));
    doorSetColor(12, 8);
    doorWrite(Str255::repeated(' ', 12));
    doorSetColor(10, 0);
    doorWriteLn(Str255::repeated(' ', 16));
  } else {
    doorWriteLn(Str255());
  }
  doorSetColor(14, 0);
  doorWriteLn(Str255::repeated(' ', 54));
  doorSetColor(7, 0);
  if (!terminationSignalled()) sleepMs(2000);  // a signal asks for the node back now
}
}  // namespace

void doorInstallHooks() {
  sysopHooks = {sysopKey, statusLine};
  holdWatchInstall();
}

void doorInit() {
  doorInstallHooks();
  doorInfo.configOk = false;
  setExitProcedure(doorExit);
  if (displayModeAtStart() == 7) videoSegment = 0xB000;
  readConfig();
  setFirstName();
  setIrq();
  openSerialPort();
  recordStartTime();
  prepareLocalScreen();
  logCall(dropFileRead);
}

// The host runs this once, last, at every end of the program.
void doorExit() {
  logEnd(programEnd().exitCode, callStarted ? minutesUsed() : -1);
  // After a farewell the colours are set already: its bytes, followed by its
  // pause, are the call's last, so a BBS that stops relaying when the door
  // ends has them all.
  if (callerCanSeeFarewell()) {
    if (programEnd().runtimeError) writeErrorFarewell();
    writeFarewell(doorInfo.configOk);
  } else {
    doorSetColor(7, 0);
  }
  comClose();
  conAttr = 7;
  conWindow(1, 24, 80, 25);
  conClear();
}
