#pragma once
// The drop-file readers: each fills its fields of doorInfo or reports on
// the local console and ends the program.

#include "base/str255.h"

void readDoorSys();
void readDorinfo();
void readCallinfo();
void readSfdoors();
void readPcboard();
void readChainTxt();
void readTribbs();
void readDoor32();

// Removes blanks from both ends, in place.
void trimBlanks(Str255& text);
