#pragma once
// Bringing the door up and taking it down.

#include "base/str255.h"

void doorInit();
// Gives the terminal layer the sysop console's hot keys and status bar, and
// the driver's XOFF wait the watchdogs; doorInit does it first.
void doorInstallHooks();
void readConfig();
// The drop file readConfig read (its directory and name), for the log;
// empty on a local logon.
extern Str255 dropFileRead;
void doorExit();
// True when the name is not empty and names a file that can be opened for
// reading and writing.
bool fileExists(const Str255& name);
