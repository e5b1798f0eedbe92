/*
 * Resets ports, interrupt controllers, BIOS and clock, in that order.
 */
#include "host/pc/power_on.h"

#include "host/pc/bios.h"
#include "host/pc/clock.h"
#include "host/pc/pic.h"
#include "host/pc/ports.h"

void machineReset() {
  portsReset();
  picReset();
  biosReset();
  clockReset();
}
