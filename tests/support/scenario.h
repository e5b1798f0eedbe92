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

#include "support/virtual_pc.h"

// A run of the program on the virtual PC: the machine as VirtualPcSetup
// describes it, with files written into the run's directory first and an
// entry to run (default: the program's main flow). The door's hooks are
// installed as at start-up before the entry runs.
struct Scenario : VirtualPcSetup {
  Scenario() { limitMs = 6 * 3600 * 1000LL; }
  std::map<std::string, std::string> files;
  std::function<void()> entry;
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
  std::vector<int> writes;  // the bytes of each write the line made of them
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
