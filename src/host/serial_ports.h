#pragma once
// The PC's four COM ports: 16550A UARTs at 0x3F8, 0x2F8, 0x3E8 and 0x2E8,
// wired to IRQ 4, 3, 4 and 3, each connected to a line.

#include <memory>

#include "host/line.h"
#include "host/options.h"
#include "host/uart16550.h"

// Sets up every port's line from its host option, or the default: stdio
// when standard input is not a terminal, else /dev/ttyS0 to /dev/ttyS3.
// A line that cannot be set up (a bad option, a port that cannot be
// listened on) is reported on standard error and ends with exit code 2.
void serialPortsStart(const HostOptions& options);

// Connects every port to the virtual PC's line.
void serialPortsStartVirtual();

// Connects a port (1-4) to the given line, on its standard IRQ or on irq.
void serialPortConnect(int port, std::unique_ptr<Line> line, int irq = -1);

// Whether a port's line is the program's standard input and output.
bool serialPortUsesStdio(int port);

// Sends what the lines still hold and closes them; runs at exit.
void serialPortsStop();

// The chip of a port, for tests.
Uart16550& serialPortUart(int port);
