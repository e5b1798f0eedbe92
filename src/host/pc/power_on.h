#pragma once
// The whole machine back to its power-on state: the interrupt flag, the
// vector table, the controllers, the BIOS and the clock.

void machineReset();
