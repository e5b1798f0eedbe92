// PROVISIONAL: stands in until the machine, clock, process, ports and BIOS land.
#include <cstdlib>

#include "host/bios.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/machine.h"
#include "host/multitasker.h"
#include "host/pic.h"
#include "host/ports.h"
#include "host/process.h"

// Time stands still here: date, ticks and milliseconds never change, so the time elapsed between
// two calls is always 0.
TimeOfDay clockTime() { return {}; }
CalendarDate clockDate() { return {}; }
uint16_t clockTicks() { return 0; }
void sleepMs(uint32_t) {}
void randomize() {}
uint16_t randomBelow(uint16_t) { return 0; }
int paramCount() { return 0; }
Str255 paramStr(int) { return {}; }
void setExitProcedure(ExitProcedure) {}
// Exits directly; a procedure given to setExitProcedure was discarded and does not run.
void halt(int code) { std::exit(code); }
void runtimeError(int code) { std::exit(code); }
// 0xFF is also what uartRead gives for an offset it does not handle.
uint8_t portIn(uint16_t) { return 0xFF; }
void portOut(uint16_t, uint8_t) {}
void irqDisable() {}
void irqEnable() {}
// Stays true even after irqDisable, so code that saves the flag and restores it later ends by
// enabling.
bool irqEnabled() { return true; }
// Null even after setVector, which drops its handler; a caller that chains to the previous handler
// must test for null.
InterruptHandler getVector(uint8_t) { return nullptr; }
void setVector(uint8_t, InterruptHandler) {}
void attachPortDevice(uint16_t, uint16_t, PortDevice) {}
void deliverInterrupts() {}
void picSetLine(int, bool) {}
int picAcknowledge() { return -1; }
void picReset() {}
void intr(uint8_t, Registers&) {}
uint8_t biosModeControl = 0x29;
void setHostPersona(const HostPersona&) {}
int timeSliceReleases() { return 0; }
void hostStart(int, char**) {}
void hostEnd(int code) { std::exit(code); }
int64_t hostMilliseconds() { return 0; }
void hostIdlePoll() {}
void hostActivity() {}
bool hostIsVirtual() { return false; }
#include "host/options.h"
HostOptions hostOptions;
void addWakeDescriptor(int) {}
void removeWakeDescriptor(int) {}
