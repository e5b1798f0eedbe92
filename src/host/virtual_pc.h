#pragma once
// The virtual PC that tests run the program on: a virtual clock that moves
// on in every wait and idle poll, keys typed at virtual times, a line whose
// caller bytes, carrier and CTS the test sets, and no terminal. The test
// runner (tests/support/scenario.cpp) installs it in a forked child and
// collects the results when the program ends.

#include <cstdint>
#include <string>
#include <vector>

#include "host/bios.h"
#include "host/clock.h"

struct TimedBytes {
  int64_t atMs;  // virtual time at which the bytes become available
  std::string bytes;
};

struct VirtualPcSetup {
  std::vector<std::string> args;  // the door's arguments, from argument 1
  int hour = 12, minute = 0, second = 0;
  int year = 2026, month = 12, day = 21;
  std::vector<TimedBytes> keys;
  std::vector<TimedBytes> caller;
  int64_t carrierDropAtMs = -1;  // -1: the carrier stays up
  bool ctsLow = false;
  HostPersona persona;
  std::vector<int64_t> snapshotsAtMs;
  int64_t limitMs = 0;  // 0: no limit
};

// Called once when the program ends (timedOut: the limit was reached). Must
// not return.
using VirtualPcFinisher = void (*)(int exitCode, bool timedOut);

// Makes this process the virtual PC: resets the machine, sets the clock,
// arguments and persona, opens no terminal and types the keys due at 0.
void virtualPcInstall(const VirtualPcSetup& setup, VirtualPcFinisher finisher);

// Ends the run: hands the outcome to the finisher.
[[noreturn]] void virtualPcFinish(int exitCode, bool timedOut);

// Virtual milliseconds since the start, and the local date and time then.
int64_t virtualPcMilliseconds();
struct VirtualMoment {
  CalendarDate date;
  int64_t msOfDay;
};
VirtualMoment virtualPcNow();

// Moves virtual time on, typing keys and taking snapshots that fall due;
// past the limit the run ends as timed out.
void virtualPcAdvance(int64_t ms);

// What the line model reads: the caller's bytes, when carrier drops, CTS.
const std::vector<TimedBytes>& virtualPcCallerInput();
int64_t virtualPcCarrierDropAtMs();
bool virtualPcCtsLow();

// Every byte the UART sends to the caller.
void virtualPcRecordSent(uint8_t byte);
const std::string& virtualPcSent();

// Screens taken at the snapshot times, each kVideoBytes long.
const std::vector<std::string>& virtualPcSnapshots();
