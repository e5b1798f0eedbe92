#pragma once
// The game host's log: one line per event, each with an ISO 8601 time and
// the process id, on standard error or appended to a file.

#include <string>

// Appends to path from now on (O_APPEND, so that several hosts or the doors
// may share the file); "-" is standard error. Returns what failed, else
// empty.
std::string openHostLog(const std::string& path);

// The descriptor the log is written to, for a door's standard error.
int hostLogDescriptor();

// Writes "TIME parrotone-host[PID]: text" as one line in a single write.
void hostLog(const std::string& text);

