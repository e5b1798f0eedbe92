#pragma once
// Connects the four COM ports to the lines the host options name.

#include <string>

#include "host/options.h"

// Sets up every port's line from its option, or the default: stdio when
// standard input is not a terminal, else /dev/ttyS0 to /dev/ttyS3. Returns
// the first line that cannot be set up ("--comN=VALUE: why"), else empty.
std::string connectPortLines(const HostOptions& options);

// Whether a port's line is the program's standard input and output.
bool portUsesStdio(int port);
