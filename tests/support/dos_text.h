#pragma once
// Text files as DOS programs write them.

#include <string>
#include <vector>

// Text lines joined with CR LF, one after the last.
std::string dosLines(const std::vector<std::string>& lines);

// A 38-line DOOR.SYS for a caller of that name on COM1 at 38400 baud, on
// that node, with 60 minutes left and ANSI graphics; other fields "0".
std::string minimalDoorSys(int node, const std::string& callerName);

// A complete DOOR.SYS for John Smith of Springfield, IL on that port (e.g.
// "COM1:") at that speed, with 45 minutes left and ANSI graphics.
std::string johnSmithDoorSys(const std::string& port, const std::string& speed);
