#pragma once
// Problems found while the host starts (a bad option, a line that cannot be
// set up) go to standard error. A BBS that hands the caller over on standard
// input and output, or as an inherited descriptor, often gives the door the
// same socket as standard error; the report is then not written, so that
// the caller never sees it.

#include <string>

#include "host/dos/door_log.h"
#include "host/options.h"

// Whether a COM port's line is standard input and output.
bool stdioIsCallerLine(const HostOptions& options);
// Whether standard error is a descriptor that carries a caller, as far as
// the options say.
bool stderrIsCallerLine(const HostOptions& options);
// How standard error is written. A BBS that gives the caller standard input
// and output may show standard error to the caller as well: then in the
// line's character set, with CR LF (a regular file keeps UTF-8 lines).
ReportForm stderrForm(const HostOptions& options);
// Writes text (UTF-8) to standard error in that form, unless standard
// error is the caller's line.
void hostReport(const HostOptions& options, const std::string& text);
