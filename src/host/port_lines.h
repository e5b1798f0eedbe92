#pragma once
// Connects the four COM ports to the lines the host options name.

#include <string>

#include "host/options.h"

// Sets up every port's line from its option, or the default: stdio when
// standard input is not a terminal, else /dev/ttyS0 to /dev/ttyS3. Returns
// the first line that cannot be set up ("--comN=VALUE: why"), else empty.
std::string connectPortLines(const HostOptions& options);

// The line a port (1-4) is connected to: its option's, or the default.
LineChoice portLine(const HostOptions& options, int port);

// The lowest port (1-4) whose line a --comN option names, or 0 when none does.
int firstNamedPort(const HostOptions& options);
