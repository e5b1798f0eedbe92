#pragma once
// The door log that --log names, opened once at start.

#include <string>

#include "host/options.h"

// Opens the log for appending (O_APPEND: nodes may share the file) and
// hands it to the log writer; "-" is standard error, unless that is the
// caller's line. Returns why it cannot be used ("--log=FILE: why"), else
// empty. Without the option nothing is opened.
std::string openLogFile(const HostOptions& options);
