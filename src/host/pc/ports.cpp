// I/O port dispatch, the CPU's interrupt flag, the vector table and the
// delivery of interrupts between host calls.
#include "host/pc/ports.h"

#include <array>
#include <cstddef>
#include <utility>

#include "host/pc/backend.h"
#include "host/pc/cga.h"
#include "host/pc/pic.h"
#include "host/pc/program_waits.h"

namespace {

void runPendingInterrupts();
void takeSignals();

constexpr int kMaxDevices = 16;
constexpr int kMaxPumps = 8;

struct AttachedDevice {
  uint16_t base = 0, count = 0;
  PortDevice device{};
};

AttachedDevice devices[kMaxDevices];
int deviceCount = 0;
void (*pumps[kMaxPumps])() = {};
int pumpCount = 0;

bool interruptFlag = true;
int handlerDepth = 0;
bool pumping = false;

// An IRQ that nobody hooked is masked and ended, as a PC BIOS does, so a
// device that keeps its line up cannot stall the program.
void unhandledInterrupt(uint8_t vector) {
  if (vector >= 0x08 && vector <= 0x0F) {
    portOut(0x21, static_cast<uint8_t>(portIn(0x21) | (1 << (vector - 0x08))));
    portOut(0x20, 0x20);
  } else if (vector >= 0x70 && vector <= 0x77) {
    portOut(0xA1, static_cast<uint8_t>(portIn(0xA1) | (1 << (vector - 0x70))));
    portOut(0xA0, 0x20);
    portOut(0x20, 0x20);
  }
}

template <uint8_t V>
void defaultHandler() {
  unhandledInterrupt(V);
}

template <size_t... I>
constexpr auto makeDefaults(std::index_sequence<I...>) {
  return std::array<InterruptHandler, sizeof...(I)>{&defaultHandler<static_cast<uint8_t>(I)>...};
}

constexpr auto kDefaultVectors = makeDefaults(std::make_index_sequence<256>{});
std::array<InterruptHandler, 256> vectors = kDefaultVectors;

const AttachedDevice* deviceAt(uint16_t port) {
  for (int i = 0; i < deviceCount; ++i)
    if (port >= devices[i].base && port < devices[i].base + devices[i].count) return &devices[i];
  return nullptr;
}

}  // namespace

void vectorsReset() { vectors = kDefaultVectors; }

uint8_t portIn(uint16_t port) {
  deliverInterrupts();
  if (picOwnsPort(port)) return picPortIn(port);
  if (cgaOwnsPort(port)) return cgaPortIn(port);
  if (const AttachedDevice* d = deviceAt(port)) return d->device.read(d->device.context, port - d->base);
  return 0xFF;
}

// A device write observes nothing, so the devices are not pumped before it:
// the next read, clock read or wait brings their lines up to date. A write
// to an interrupt controller can end or unmask an interrupt and let the next
// one through, so the devices show their lines as they are now first.
void portOut(uint16_t port, uint8_t value) {
  const bool toController = picOwnsPort(port);
  if (toController) {
    deliverInterrupts();
  } else {
    takeSignals();
    runPendingInterrupts();
  }
  programWorked();  // driving a device is work, not waiting
  if (toController) {
    picPortOut(port, value);
  } else if (cgaOwnsPort(port)) {
    cgaPortOut(port, value);
  } else if (const AttachedDevice* d = deviceAt(port)) {
    d->device.write(d->device.context, port - d->base, value);
  }
  // A write can end an interrupt, unmask one or raise a device's line; the
  // CPU takes it right after the instruction. The devices brought their
  // lines up to date as they took the write, so there is nothing to pump.
  runPendingInterrupts();
}

// What is pending is taken before the flag clears; the devices are pumped by
// the host call that follows, as after a port write.
void irqDisable() {
  runPendingInterrupts();
  interruptFlag = false;
}

void irqEnable() {
  interruptFlag = true;
  runPendingInterrupts();
}

bool irqEnabled() { return interruptFlag; }

InterruptHandler getVector(uint8_t vector) {
  deliverInterrupts();
  return vectors[vector];
}

void setVector(uint8_t vector, InterruptHandler handler) {
  deliverInterrupts();
  vectors[vector] = handler ? handler : kDefaultVectors[vector];
}

void attachPortDevice(uint16_t base, uint16_t count, PortDevice device) {
  for (int i = 0; i < deviceCount; ++i) {
    if (devices[i].base == base) {
      devices[i] = {base, count, device};
      return;
    }
  }
  if (deviceCount < kMaxDevices) devices[deviceCount++] = {base, count, device};
}

void addDevicePump(void (*pump)()) {
  for (int i = 0; i < pumpCount; ++i)
    if (pumps[i] == pump) return;
  if (pumpCount < kMaxPumps) pumps[pumpCount++] = pump;
}

void deliverInterrupts() {
  takeSignals();
  if (!pumping) {
    pumping = true;
    for (int i = 0; i < pumpCount; ++i) pumps[i]();
    pumping = false;
  }
  runPendingInterrupts();
}

namespace {

void takeSignals() {
  if (handlerDepth == 0) backend().takeSignals();
}

void runPendingInterrupts() {
  int vector;
  while (interruptFlag && (vector = picAcknowledge()) >= 0) {
    interruptFlag = false;
    ++handlerDepth;
    vectors[vector]();
    --handlerDepth;
    interruptFlag = true;
  }
}

}  // namespace

void portsReset() {
  interruptFlag = true;
  handlerDepth = 0;
  vectorsReset();
}
