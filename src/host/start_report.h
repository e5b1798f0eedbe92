#pragma once
// Problems found while the host starts (a bad option, a line that cannot be
// set up) go to standard error. A BBS that hands the caller over on standard
// input and output, or as an inherited descriptor, often gives the door the
// same socket as standard error; the report is then not written, so that
// the caller never sees it.

#include <string>

#include "host/options.h"

// Whether standard error is a descriptor that carries a caller, as far as
// the options say.
bool stderrIsCallerLine(const HostOptions& options);
// Writes text to standard error, unless that is the caller's line.
void hostReport(const HostOptions& options, const std::string& text);
