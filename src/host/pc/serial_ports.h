#pragma once
// The PC's four COM ports: 16550A UARTs at 0x3F8, 0x2F8, 0x3E8 and 0x2E8,
// wired to IRQ 4, 3, 4 and 3, each connected to a line.

#include <memory>

#include "host/pc/line.h"
#include "host/pc/uart16550.h"

// Connects a port (1-4) to the given line, on its standard IRQ or on irq;
// the line it had before is shut down.
void serialPortConnect(int port, std::unique_ptr<Line> line, int irq = -1);

// Sets the IRQ that a port's card raises, as a sysop sets a card's jumper:
// 1-15, or 0 for the port's standard IRQ.
void serialPortSetIrq(int port, int irq);

// The line a port (1-4) is connected to, or null.
Line* serialPortLine(int port);

// Sends what the lines still hold and closes them; runs at the end.
void serialPortsStop();

// The chip of a port, for tests.
Uart16550& serialPortUart(int port);
