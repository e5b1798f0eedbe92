// The interrupt-driven UART driver: one port, a receive ring filled by the
// interrupt handler, polled sending with CTS handshake and XON/XOFF.
//
// A caller's XOFF holds each byte until XON, any other byte, loss of
// carrier, or the end of the call by the watchdogs (serial/hold_hooks.h).
//
// Choices of this driver: the handler drops bytes while the ring holds 1023
// (a full ring would otherwise read as empty); a speed above 115200 uses
// divisor 1; with no port open (a remote call on a port outside 1-4) nothing
// is sent, no byte arrives and carrier reads as present, so the door runs on
// the local screen alone.
#include "serial/com_port.h"

#include "base/door_info.h"
#include "host/pc/clock.h"
#include "serial/hold_hooks.h"

ComPort comPort;

namespace {

constexpr uint16_t kReceiveBuffer = 0, kInterruptEnable = 1, kInterruptId = 2, kFifoControl = 2,
                   kLineControl = 3, kModemControl = 4, kLineStatus = 5, kModemStatus = 6;

constexpr uint8_t kDivisorLatch = 0x80;
constexpr uint8_t kDtr = 0x01, kRts = 0x02, kOut2 = 0x08;
constexpr uint8_t kDataReady = 0x01, kThrEmpty = 0x20;
constexpr uint8_t kCts = 0x10, kCarrier = 0x80;
constexpr uint8_t kReceivedDataId = 4;
constexpr uint8_t kXon = 0x11, kXoff = 0x13;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr int kSendBudgetTicks = 2160;
constexpr int32_t kClockRate = 115200;

struct StandardPort {
  uint16_t base;
  uint8_t vector;
  uint8_t picMask;
};
constexpr StandardPort kStandardPorts[4] = {
    {0x3F8, 0x0C, 0x10}, {0x2F8, 0x0B, 0x08}, {0x3E8, 0x0C, 0x10}, {0x2E8, 0x0B, 0x08}};

uint8_t readRegister(uint16_t offset) { return portIn(static_cast<uint16_t>(comPort.base + offset)); }
void writeRegister(uint16_t offset, uint8_t value) {
  portOut(static_cast<uint16_t>(comPort.base + offset), value);
}

uint16_t picMaskPort() { return static_cast<uint16_t>(comPort.picBase + 1); }

void selectPort(int port) {
  int irq = doorInfo.irq;
  comPort.secondController = irq > 7;
  comPort.picBase = comPort.secondController ? 0xA0 : 0x20;
  const StandardPort& standard = kStandardPorts[port - 1];
  comPort.base = standard.base;
  if (irq == 0) {
    comPort.vector = standard.vector;
    comPort.picMask = standard.picMask;
  } else if (irq <= 7) {
    comPort.vector = static_cast<uint8_t>(irq + 8);
    comPort.picMask = static_cast<uint8_t>(1 << irq);
  } else {
    comPort.vector = static_cast<uint8_t>(irq + 0x68);
    comPort.picMask = static_cast<uint8_t>(1 << (irq % 8));
  }
}

uint16_t advance(uint16_t index) { return static_cast<uint16_t>((index + 1) % kRingSize); }

// One unit of a byte's send budget goes with each change of the tick count.
struct SendBudget {
  uint16_t lastTick;
  int ticksLeft;
  bool spent() {
    uint16_t now = clockTicks();
    if (now != lastTick) {
      lastTick = now;
      --ticksLeft;
    }
    return ticksLeft <= 0;
  }
};

// The caller has sent XOFF and nothing since, and is still there.
bool outputHeld() { return comPort.xoffReceived && (readRegister(kModemStatus) & kCarrier); }

}  // namespace

void comOpen(int port) {
  if (comPort.isOpen || port < 1 || port > 4) return;
  selectPort(port);
  readRegister(kReceiveBuffer);
  readRegister(kInterruptId);
  irqDisable();
  comPort.savedVector = getVector(comPort.vector);
  setVector(comPort.vector, comReceiveInterrupt);
  comPort.head = 0;
  comPort.tail = 0;
  writeRegister(kModemControl, static_cast<uint8_t>(readRegister(kModemControl) | kOut2 | kDtr | kRts));
  writeRegister(kInterruptEnable, 0x01);
  portOut(picMaskPort(), static_cast<uint8_t>(portIn(picMaskPort()) & ~comPort.picMask));
  irqEnable();
  comSetFifo(14);
  comPort.isOpen = true;
}

void comClose() {
  if (!comPort.isOpen) return;
  comPort.isOpen = false;
  comSetFifo(0);
  irqDisable();
  portOut(picMaskPort(), static_cast<uint8_t>(portIn(picMaskPort()) | comPort.picMask));
  writeRegister(kInterruptEnable, 0);
  writeRegister(kModemControl, static_cast<uint8_t>(readRegister(kModemControl) & ~kOut2));
  setVector(comPort.vector, comPort.savedVector);
  irqEnable();
  writeRegister(kModemControl, static_cast<uint8_t>(readRegister(kModemControl) & ~kRts));
}

void comConfigure(int32_t speed, int dataBits, int parity, int stopBits) {
  if (!comPort.isOpen) return;
  comSetSpeed(speed);
  comSetLineFormat(dataBits, parity, stopBits);
}

void comSetSpeed(int32_t speed) {
  if (speed == 0) return;
  int32_t quotient = speed > kClockRate ? 1 : kClockRate / speed;
  uint16_t divisor = static_cast<uint16_t>(quotient);
  irqDisable();
  uint8_t lineControl = readRegister(kLineControl);
  writeRegister(kLineControl, lineControl | kDivisorLatch);
  writeRegister(0, static_cast<uint8_t>(divisor & 0xFF));
  writeRegister(1, static_cast<uint8_t>(divisor >> 8));
  writeRegister(kLineControl, lineControl);
  irqEnable();
}

void comSetLineFormat(int dataBits, int parity, int stopBits) {
  if (parity < 0 || parity > 2 || dataBits < 5 || dataBits > 8 || stopBits < 1 || stopBits > 2) return;
  int value = dataBits - 5;
  if (stopBits == 2) value += 0x04;
  if (parity == 2) value += 0x08;
  if (parity == 1) value += 0x18;
  irqDisable();
  writeRegister(kLineControl, static_cast<uint8_t>(value));
  irqEnable();
}

void comSetFifo(int level) {
  uint8_t value = 0x00;
  switch (level) {
    case 1: value = 0x01; break;
    case 4: value = 0x41; break;
    case 8: value = 0x81; break;
    case 14: value = 0xC1; break;
  }
  writeRegister(kFifoControl, value);
}

bool comCharReady() { return comPort.isOpen && comPort.head != comPort.tail; }

bool comCarrier() {
  if (!comPort.isOpen) return true;
  return readRegister(kModemStatus) & kCarrier;
}

uint8_t comReadByte() {
  if (!comPort.isOpen || comPort.head == comPort.tail) return 0xFF;
  uint8_t b = comPort.ring[comPort.head];
  comPort.head = advance(comPort.head);
  return b;
}

void comSendByte(uint8_t b) {
  if (!comPort.isOpen) return;
  SendBudget budget{clockTicks(), kSendBudgetTicks};
  writeRegister(kModemControl, static_cast<uint8_t>(readRegister(kModemControl) | kOut2 | kRts | kDtr));
  if (comPort.ctsHandshake) {
    while (!(readRegister(kModemStatus) & kCts))
      if (budget.spent()) return;
  }
  if (comPort.xonXoff && outputHeld()) {
    holdHooks.holdBegins();
    while (outputHeld() && holdHooks.holdPass()) {
    }
  }
  while (!(readRegister(kLineStatus) & kThrEmpty))
    if (budget.spent()) return;
  irqDisable();
  writeRegister(0, b);
  irqEnable();
}

void comSend(const Str255& text) {
  for (int i = 0; i < text.length(); ++i) comSendByte(text.byteAt(i));
}

void comReceiveInterrupt() {
  if ((readRegister(kInterruptId) & 0x07) == kReceivedDataId) {
    do {
      uint8_t b = readRegister(kReceiveBuffer);
      if (comPort.xonXoff && b == kXoff) {
        comPort.xoffReceived = true;
        break;
      }
      if (comPort.xonXoff && b == kXon) {
        comPort.xoffReceived = false;
        break;
      }
      comPort.xoffReceived = false;
      uint16_t next = advance(comPort.tail);
      if (next != comPort.head) {  // keep one slot free: a full ring must not read as empty
        comPort.ring[comPort.tail] = b;
        comPort.tail = next;
      }
    } while (readRegister(kLineStatus) & kDataReady);
  }
  if (comPort.secondController) portOut(0xA0, kEndOfInterrupt);
  portOut(0x20, kEndOfInterrupt);
}
