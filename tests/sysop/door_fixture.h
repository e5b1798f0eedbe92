#pragma once
// Doors started on the virtual PC for the sysop-console tests, and the
// caller's screen as a terminal shows it.

#include <cstdint>
#include <string>

#include "support/scenario.h"

// A door for a caller on COM1 at 19200 baud, with ANSI on or off. The run's
// entry starts the door itself (doorInit) unless it is the program's flow.
Scenario remoteDoor(bool ansi, int minutesAllowed = 60);
// A door on a local logon by the player "Tester".
Scenario localDoor();

void keysAt(Scenario& scenario, int64_t ms, const std::string& keys);
void callerAt(Scenario& scenario, int64_t ms, const std::string& bytes);

// The local screen now, inside a run.
Screen localScreen();

// An executable that the door runs as its command interpreter: it writes
// the word "shell" into SHELL.MRK in the current directory and exits.
// COMSPEC names it for the runs that follow.
void useMarkingShell();
// COMSPEC names a program that does not exist.
void useMissingShell();

// What the caller's ANSI terminal (80 x 25) shows after the bytes.
struct CallerScreen {
  std::string chars[25];         // one byte a cell: the character, '?' beyond ASCII
  std::string looks[25];         // one byte a cell: colour and intensity
  int cursorX = 0, cursorY = 0;  // 1-based
};
CallerScreen callerScreen(const std::string& bytes);

// Rows 1-22 and columns 1-78 of row 23: what a repaint brings back.
bool sameRepaintedArea(const Screen& a, const Screen& b);
bool sameRepaintedArea(const CallerScreen& a, const CallerScreen& b);
