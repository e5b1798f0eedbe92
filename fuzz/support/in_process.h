#pragma once
// Runs a piece of the program on the virtual PC inside the fuzzer's own
// process, so that libFuzzer sees the coverage of what ran. An end of the
// program (halt, a run-time error, the virtual time limit) comes back here
// instead of ending the process. Each run starts with the door record, the
// kept file error and the local screen fresh, in an empty scratch directory
// that is the current directory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/virtual_pc.h"

struct InProcessOutcome {
  bool returned = false;  // the entry came back without ending the program
  int exitCode = 0;       // when it ended
  bool timedOut = false;  // the virtual limit was reached
};

// Makes this process the virtual PC, with the door's hooks, before the
// first run: every fuzzer's LLVMFuzzerInitialize calls it.
void fuzzMachineStart();

// Empties the scratch directory (made and entered on first use).
void clearScratchDirectory();
// Writes a file (name relative to the scratch directory; folders are made).
void writeScratchFile(const std::string& name, std::string_view content);
std::string readScratchFile(const std::string& name);

InProcessOutcome runInProcess(const VirtualPcSetup& setup, void (*entry)());

// The 80 characters of screen row y (1-based) as CP437 bytes.
std::string screenRow(int y);

// Ends the fuzzer with a report when the condition is false.
void fuzzCheck(bool condition, const char* what);
