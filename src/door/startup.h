#pragma once
// Bringing the door up and taking it down.

#include "host/str255.h"

void doorInit();
void readConfig();
void doorExit();
// True when the name is not empty and names a file that can be opened for
// reading and writing.
bool fileExists(const Str255& name);
