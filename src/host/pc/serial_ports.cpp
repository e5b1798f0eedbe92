/*
 * Joins each COM port's UART to its line, its IRQ and its eight I/O addresses. Register accesses
 * reach the chip through readPort and writePort, with the UART as context, while the pump and the
 * wait flush go over all four ports. The lines are owned here; the UARTs only borrow raw pointers.
 */
#include "host/pc/serial_ports.h"

#include "host/pc/pic.h"
#include "host/pc/ports.h"
#include "host/pc/program_waits.h"

namespace {

// Slot 0 is filler, so that port numbers index directly.
constexpr uint16_t kBases[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int kStandardIrqs[5] = {-1, 4, 3, 4, 3};

Uart16550 uarts[5];
std::unique_ptr<Line> lines[5];

bool validPort(int port) { return port >= 1 && port <= 4; }

uint8_t readPort(void* context, uint16_t offset) { return uartRead(*static_cast<Uart16550*>(context), offset); }
void writePort(void* context, uint16_t offset, uint8_t value) {
  uartWrite(*static_cast<Uart16550*>(context), offset, value);
}

void pumpPorts() {
  for (int port = 1; port <= 4; ++port) uartService(uarts[port]);
}

void flushLines() {
  for (int port = 1; port <= 4; ++port)
    if (lines[port]) lines[port]->flush();
}

}  // namespace

void serialPortConnect(int port, std::unique_ptr<Line> line, int irq) {
  if (!validPort(port)) return;
  if (lines[port]) lines[port]->shutDown();
  // uartAttach clears irqLevel, so a raised IRQ must drop first, or nothing would lower it later.
  if (uarts[port].irqLevel) picSetLine(uarts[port].irq, false);
  lines[port] = std::move(line);
  uartAttach(uarts[port], lines[port].get(), irq >= 0 ? irq : kStandardIrqs[port]);
  attachPortDevice(kBases[port], 8, PortDevice{readPort, writePort, &uarts[port]});
  addDevicePump(pumpPorts);
  addWaitFlush(flushLines);
}

void serialPortSetIrq(int port, int irq) {
  if (!validPort(port) || irq < 0 || irq > 15) return;
  Uart16550& uart = uarts[port];
  // A raised level moves to the new IRQ here, since updateIrq acts only on a change.
  if (uart.irqLevel) picSetLine(uart.irq, false);
  uart.irq = irq != 0 ? irq : kStandardIrqs[port];
  if (uart.irqLevel) picSetLine(uart.irq, true);
}

Line* serialPortLine(int port) { return validPort(port) ? lines[port].get() : nullptr; }

void serialPortsStop() {
  for (int port = 1; port <= 4; ++port)
    if (lines[port]) lines[port]->shutDown();
}

Uart16550& serialPortUart(int port) { return uarts[validPort(port) ? port : 1]; }
