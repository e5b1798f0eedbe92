// PROVISIONAL: stands in until the door setup lands.
#include "door/drop_files.h"
#include "door/startup.h"

void doorInit() {}
void readConfig() {}
void doorExit() {}
bool fileExists(const Str255&) { return false; }
void readDoorSys() {}
void readDorinfo() {}
void readCallinfo() {}
void readSfdoors() {}
void readPcboard() {}
void readChainTxt() {}
void readTribbs() {}
void trimBlanks(Str255&) {}
