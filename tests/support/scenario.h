#pragma once
// The virtual PC for tests: the whole program (or any function of it) runs
// in a forked process with fresh global state, a virtual clock that starts
// at a chosen time of day and moves on in every wait and idle poll, keys and
// caller bytes scheduled at virtual times, a temporary directory as the
// current directory and no terminal. When the program halts, the exit code,
// the video memory, the bytes sent to the caller and the files are read.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/bios.h"

struct ScheduledInput {
  int64_t atMs;       // virtual time at which the bytes become available
  std::string bytes;  // keys: characters, or "\0" + scan code; caller: raw bytes
};

struct Scenario {
  std::vector<std::string> args;  // the door's arguments, from argument 1
  int hour = 12, minute = 0, second = 0;
  int year = 2026, month = 12, day = 21;
  std::vector<ScheduledInput> keys;    // the local keyboard
  std::vector<ScheduledInput> caller;  // bytes from the caller on the line
  int64_t carrierDropAtMs = -1;        // -1: the carrier stays up
  bool ctsLow = false;                 // the caller's side never takes bytes
  std::map<std::string, std::string> files;  // written into the directory first
  HostPersona persona;
  std::vector<int64_t> snapshotsAtMs;  // screens to capture during the run
  std::function<void()> entry;         // default: the program's main flow
  int64_t limitMs = 6 * 3600 * 1000LL; // virtual time after which the run is stopped
};

struct Screen {
  uint8_t cells[4000] = {};
  char ch(int x, int y) const { return static_cast<char>(cells[(y - 1) * 160 + (x - 1) * 2]); }
  uint8_t attr(int x, int y) const { return cells[(y - 1) * 160 + (x - 1) * 2 + 1]; }
  // The 80 characters of row y (1-based), as CP437 bytes.
  std::string row(int y) const;
  // Characters of row y from column x1 to x2.
  std::string text(int x1, int x2, int y) const;
  // True when the text occurs anywhere on the screen.
  bool contains(const std::string& text) const;
};

struct ScenarioResult {
  int exitCode = -1;
  bool timedOut = false;    // the virtual limit was reached
  bool crashed = false;     // the process died without halting
  int64_t endMs = 0;        // virtual time at the end
  Screen screen;            // video memory at the end
  int cursorX = 0, cursorY = 0;  // screen position of the cursor at the end
  std::vector<Screen> snapshots;
  std::string sentToCaller; // every byte the UART sent
  std::string report;       // what the run gave scenarioReport()
  std::string dir;          // the run's directory, kept until the result goes
  std::shared_ptr<void> dirKeeper;  // removes dir when the last copy goes
  std::string readFile(const std::string& name) const;
  bool fileExists(const std::string& name) const;
};

ScenarioResult runScenario(const Scenario& scenario);

// Inside a run: text handed back to the test in ScenarioResult::report.
void scenarioReport(const std::string& text);

inline std::string extendedKey(char scanCode) { return std::string(1, '\0') + scanCode; }
