#pragma once
// The virtual PC that tests run the program on: a virtual clock that moves
// on in every wait and idle poll, keys typed at virtual times, a line whose
// caller bytes, carrier and CTS the test sets, and no terminal. It is the
// emulated PC's backend for the run; the scenario runner (scenario.cpp)
// installs it in a forked child, the fuzzers in their own process.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/pc/bios.h"
#include "host/pc/line.h"

struct ScheduledInput {
  int64_t atMs;       // virtual time at which the bytes become available
  std::string bytes;  // keys: characters, or "\0" + scan code; caller: raw bytes
};

struct VirtualPcSetup {
  std::vector<std::string> args;  // the door's arguments, from argument 1
  int hour = 12, minute = 0, second = 0;
  int year = 2026, month = 12, day = 21;
  std::vector<ScheduledInput> keys;    // the local keyboard
  std::vector<ScheduledInput> caller;  // bytes from the caller on the line
  int64_t carrierDropAtMs = -1;        // -1: the carrier stays up
  bool ctsLow = false;                 // the caller's side never takes bytes
  HostPersona persona;
  std::vector<int64_t> snapshotsAtMs;  // screens to capture during the run
  int64_t limitMs = 0;                 // virtual time after which the run is stopped; 0: none
};

// Called once when the program ends (timedOut: the limit was reached). Must
// not return.
using VirtualPcFinisher = void (*)(int exitCode, bool timedOut);

// Makes this process the virtual PC: resets the machine, sets the clock,
// arguments and persona, connects every COM port to the virtual line and
// types the keys due at 0.
void virtualPcInstall(const VirtualPcSetup& setup, VirtualPcFinisher finisher);

// Virtual milliseconds since the start.
int64_t virtualPcMilliseconds();
// Each moment the program's clock reads named as the next one that matters
// (what lets a real idle door sleep until then), once, in the order named.
const std::vector<int64_t>& virtualPcNamedMoments();

// What the line model reads: the caller's bytes, when carrier drops, CTS.
const std::vector<ScheduledInput>& virtualPcCallerInput();
int64_t virtualPcCarrierDropAtMs();
bool virtualPcCtsLow();

// The virtual line: what the setup schedules, to a port of the virtual PC.
std::unique_ptr<Line> makeVirtualLine();

// Every byte the UART sends to the caller.
void virtualPcRecordSent(uint8_t byte);
const std::string& virtualPcSent();
// The bytes of each write the lines made, in order.
void virtualPcRecordWrite(int bytes);
const std::vector<int>& virtualPcWrites();

// The system log: each message a line of this file in the run's directory.
constexpr const char* kVirtualSystemLog = "system.log";

// Screens taken at the snapshot times, each kVideoBytes long.
const std::vector<std::string>& virtualPcSnapshots();
