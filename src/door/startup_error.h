#pragma once
// Start-up errors: shown on the local console (on standard error when no
// console is shown, never on the caller's line) and in the log, then the
// program ends.

#include "base/str255.h"

// Messages start with "\xFE " (CP437's small square and a blank).
// Two BELs, the parts of the message, CR LF on the local console; then the
// program ends with exit code 0 (the exit procedure runs).
[[noreturn]] void startupError(const Str255& part1, const Str255& part2 = Str255(),
                               const Str255& part3 = Str255());
// The same for a file that is not there; the log also gives the host path
// that was looked for.
[[noreturn]] void fileNotFoundError(const Str255& fileName, const Str255& part1, const Str255& part2,
                                    const Str255& part3);
