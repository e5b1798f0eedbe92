#pragma once
// Start of the emulated PC on the real host: the host options are parsed
// and removed, the log opened, the COM ports connected, the sysop console
// opened and the termination signals caught.

#include <string>

struct HostStart {
  enum class Outcome { Run, Help, Failed };
  Outcome outcome = Outcome::Run;
  int exitCode = 0;
  std::string message;  // the help or version text, or what failed
};

HostStart hostStart(int argc, char** argv);

// For a start that does not run the door: writes the help or the version
// on standard output, or the failure on standard error (never on the
// caller's line) and in the log, and returns the exit code.
int hostStartReport(const HostStart& start);
