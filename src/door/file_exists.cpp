/*
 * A file that cannot be opened for writing counts as missing.
 */
#include "door/startup.h"
#include "host/dos/files.h"

bool fileExists(const Str255& name) { return !name.empty() && canOpenReadWrite(name); }
