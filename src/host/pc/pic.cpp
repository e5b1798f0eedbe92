// The two 8259s in fully nested mode. Requests are level-sensitive: an IRQ
// is requested while its device holds the line high, so bytes a handler
// leaves in a UART interrupt again after the end of interrupt.
//
// Start masks are those a PC/AT BIOS leaves: master 0xB8 (timer, keyboard,
// cascade and floppy open), slave 0x9D (IRQ 9, 13 and 14 open).
#include "host/pc/pic.h"

#include <bit>

namespace {

constexpr uint8_t kMasterStartMask = 0xB8;
constexpr uint8_t kSlaveStartMask = 0x9D;
constexpr int kCascadeIrq = 2;
constexpr uint8_t kNonSpecificEoi = 0x20;

struct Controller {
  uint8_t mask = 0xFF;
  uint8_t lines = 0;      // request lines from the devices (IRR)
  uint8_t inService = 0;  // ISR
  bool readInService = false;  // OCW3 selected the ISR for reads of the command port
  uint8_t vectorBase = 0;
};

Controller master{kMasterStartMask, 0, 0, false, 0x08};
Controller slave{kSlaveStartMask, 0, 0, false, 0x70};

// Lowest-numbered (highest-priority) set bit, or -1.
int highestBit(uint8_t bits) { return bits ? std::countr_zero(bits) : -1; }

// The level a controller would raise now, or -1: unmasked, requested and
// above everything in service.
int pendingLevel(const Controller& c, uint8_t requests) {
  int level = highestBit(static_cast<uint8_t>(requests & ~c.mask));
  if (level < 0) return -1;
  int busy = highestBit(c.inService);
  if (busy >= 0 && busy <= level) return -1;
  return level;
}

uint8_t masterRequests() {
  uint8_t requests = master.lines;
  if (pendingLevel(slave, slave.lines) >= 0) requests |= 1 << kCascadeIrq;
  return requests;
}

void endOfInterrupt(Controller& c) {
  int level = highestBit(c.inService);
  if (level >= 0) c.inService &= static_cast<uint8_t>(~(1 << level));
}

void command(Controller& c, uint8_t value) {
  if (value == kNonSpecificEoi) {
    endOfInterrupt(c);
  } else if ((value & 0xF8) == 0x60) {  // specific EOI
    c.inService &= static_cast<uint8_t>(~(1 << (value & 7)));
  } else if ((value & 0x18) == 0x08 && (value & 0x02)) {  // OCW3 read select
    c.readInService = value & 0x01;
  }
}

Controller& controllerOf(uint16_t port) { return (port & 0x80) ? slave : master; }

}  // namespace

void picSetLine(int irq, bool level) {
  if (irq < 0 || irq > 15) return;
  Controller& c = irq < 8 ? master : slave;
  uint8_t bit = static_cast<uint8_t>(1 << (irq & 7));
  if (level)
    c.lines |= bit;
  else
    c.lines &= static_cast<uint8_t>(~bit);
}

int picAcknowledge() {
  if (master.lines == 0 && slave.lines == 0) return -1;  // the usual case: asked on every host call
  int level = pendingLevel(master, masterRequests());
  if (level < 0) return -1;
  master.inService |= static_cast<uint8_t>(1 << level);
  int slaveLevel = level == kCascadeIrq ? pendingLevel(slave, slave.lines) : -1;
  // A card set to IRQ 2 drives the cascade line itself, as on an XT.
  if (slaveLevel < 0) return master.vectorBase + level;
  slave.inService |= static_cast<uint8_t>(1 << slaveLevel);
  return slave.vectorBase + slaveLevel;
}

void picReset() {
  master = Controller{kMasterStartMask, 0, 0, false, 0x08};
  slave = Controller{kSlaveStartMask, 0, 0, false, 0x70};
}

bool picOwnsPort(uint16_t port) { return port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1; }

uint8_t picPortIn(uint16_t port) {
  Controller& c = controllerOf(port);
  if (port & 1) return c.mask;
  if (c.readInService) return c.inService;
  return &c == &master ? masterRequests() : c.lines;
}

void picPortOut(uint16_t port, uint8_t value) {
  Controller& c = controllerOf(port);
  if (port & 1)
    c.mask = value;
  else
    command(c, value);
}
