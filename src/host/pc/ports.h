#pragma once
// I/O ports, the CPU's interrupt flag and the interrupt vector table.
// Interrupts are delivered between host calls: a host service called with
// the flag set first runs the handler of a pending, unmasked IRQ.

#include <cstdint>

uint8_t portIn(uint16_t port);
void portOut(uint16_t port, uint8_t value);

void irqDisable();
void irqEnable();
bool irqEnabled();

using InterruptHandler = void (*)();
InterruptHandler getVector(uint8_t vector);
void setVector(uint8_t vector, InterruptHandler handler);
// Every vector back to its default handler.
void vectorsReset();

// For device models: a block of ports served by read and write functions.
struct PortDevice {
  uint8_t (*read)(void* context, uint16_t offset);
  void (*write)(void* context, uint16_t offset, uint8_t value);
  void* context;
};
void attachPortDevice(uint16_t base, uint16_t count, PortDevice device);

// For device models: called as each host call that observes something
// begins (a port read, a clock read, a wait, a write to an interrupt
// controller), before interrupts are delivered, so that a device can bring
// its interrupt line up to date (new line bytes, time). A write to a device
// and a change of the interrupt flag deliver what is pending without
// pumping: the device written to updated its own line, and nothing the
// program sees depends on the others until its next read.
// A pump works on its own state only; host calls made from it do not pump.
void addDevicePump(void (*pump)());

// Runs pending interrupts when the flag is set. Every host service calls it
// on entry.
void deliverInterrupts();

// The interrupt flag set and every vector at its default (a fresh machine).
void portsReset();
