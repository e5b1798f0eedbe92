#pragma once
// What the emulated PC needs from the machine it runs on: the real host
// (host/real_backend) or the test machine (tests/support/virtual_pc). The
// devices reach the clock, the idle loop, the sysop's screen and keyboard
// and the end of the process only through it. One backend is installed
// before the program's first host call.

#include <cstdint>
#include <string>

#include "host/pc/clock.h"

struct LocalTime {
  CalendarDate date;
  int64_t msOfDay;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The clock: local date and time, and milliseconds on a clock that never
  // goes back (the time base of wakeBy).
  virtual LocalTime localTime() = 0;
  virtual int64_t milliseconds() = 0;
  virtual uint64_t randomSeed() = 0;
  virtual void sleep(uint32_t ms) = 0;

  // Idle: a poll found nothing new; a polled value next changes at ms; the
  // program is doing work rather than waiting.
  virtual void idlePoll() = 0;
  virtual void wakeBy(int64_t ms) = 0;
  virtual void activity() = 0;

  // The sysop's console: keys typed there go into the PC's keyboard buffer;
  // the screen is shown; a bell rings. While another program runs, the
  // console is handed to it.
  virtual void readKeys() = 0;
  virtual void showScreen() = 0;
  virtual void ringBell() = 0;
  virtual bool consoleIsTerminal() = 0;
  virtual void suspendConsole() = 0;
  virtual void resumeConsole() = 0;

  // An error for the sysop in the system's own log (UTF-8, one line).
  virtual void systemLog(const std::string& text) = 0;

  // Between two host calls, outside interrupt handlers: a termination
  // signal noted meanwhile may end the program here.
  virtual void takeSignals() = 0;
  // After the exit procedure: the process ends with the code.
  [[noreturn]] virtual void end(int code) = 0;
};

void installBackend(Backend& backend);
Backend& backend();
// Ends the process through the backend.
[[noreturn]] void machineEnd(int code);
