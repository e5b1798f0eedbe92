#pragma once
// Runs the door's start-up in the virtual PC and hands back the door record
// as it stood when the program ended.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/dos_text.h"
#include "support/scenario.h"

// A DOOR.SYS for Ann Lee on node 1 on that port and at that speed, with
// security level 10, 60 minutes left and ANSI graphics; the other lines
// empty.
std::string annLeeDoorSys(const std::string& port, const std::string& speed);

struct DoorRun {
  ScenarioResult result;
  std::map<std::string, std::string> fields;  // doorInfo and the console at the end
  std::string field(const std::string& name) const;
};

// readConfig alone (its messages stay on the screen); the record is taken
// in the exit procedure, before doorExit.
// prepare, when given, runs first inside the run (to change files, say).
DoorRun runReadConfig(Scenario scenario, std::function<void()> prepare = nullptr);
// The whole doorInit; the record is taken when it returns, and also at exit.
DoorRun runDoorInit(Scenario scenario, std::function<void()> prepare = nullptr);

// A scenario with "door.cfg" of that BBS type and drop directory "NODE1",
// the drop file given under its name in NODE1, and argument 1 "door.cfg".
Scenario dropFileScenario(const std::string& bbsType, const std::string& fileName,
                          const std::string& content);

// A screen row up to its last character that is neither a blank nor NUL
// (cells never written hold NUL).
std::string rowText(const Screen& screen, int row);

// The mark that starts every start-up message.
inline const std::string kMark = "\xFE ";
