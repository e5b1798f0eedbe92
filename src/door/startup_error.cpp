#include "door/startup_error.h"

#include <string>

#include "host/dos/door_log.h"
#include "host/dos/files.h"
#include "host/dos/process.h"

// The parts are joined outside a Str255 so that a long path cannot push the
// end of the message past a text's 255 characters.
void startupError(const Str255& part1, const Str255& part2, const Str255& part3) {
  sysopError(part1.str() + part2.str() + part3.str());
  halt(0);
}

void fileNotFoundError(const Str255& fileName, const Str255& part1, const Str255& part2, const Str255& part3) {
  sysopError(part1.str() + part2.str() + part3.str(), absoluteHostPath(fileName));
  halt(0);
}
