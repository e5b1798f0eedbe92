#pragma once
// A line that the sysop names on the command line (--comN=...) wins over a
// drop file that names no port 1-4: COM0 from a BBS that hands its caller
// over on stdio or a socket, or DOOR32.SYS comm type 0, as Talisman writes
// it for callers on a pty. The call then is a remote call on that line.

#include <cstdint>

#include "base/str255.h"

// The speed a drop file gives for a call it reads as local (DOOR.SYS line 2
// after COM0:, DOOR32.SYS line 3 after comm type 0); 0 when none.
extern int32_t localCallSpeed;

// The speed shown for a call whose line has no modem speed.
constexpr int32_t kSpeedShownWithoutModem = 38400;

// When the drop file names no port 1-4 and a --comN option names a line,
// makes the call a remote one on that port (the lowest such port when
// several are named), at the drop file's speed, else the locked speed,
// else kSpeedShownWithoutModem. Returns what it did, for the sysop, or an
// empty text when the drop file's reading stands.
Str255 takeNamedLine();
