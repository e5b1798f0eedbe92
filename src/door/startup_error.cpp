#include "door/startup_error.h"

#include "host/dos/process.h"
#include "host/pc/console.h"

// The parts are written one by one so that a long path cannot push the
// end of the message past a text's 255 characters.
void startupError(const Str255& part1, const Str255& part2, const Str255& part3) {
  conWrite("\a\a");
  conWrite(part1);
  conWrite(part2);
  conWrite(part3);
  conWrite("\r\n");
  halt(0);
}
