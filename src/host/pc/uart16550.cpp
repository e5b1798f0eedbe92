// The 16550A model. Registers by offset: 0 receive buffer / transmit holding
// (divisor low with DLAB), 1 interrupt enable (divisor high with DLAB),
// 2 interrupt identification / FIFO control, 3 line control, 4 modem
// control, 5 line status, 6 modem status, 7 scratch.
#include "host/pc/uart16550.h"

#include "host/pc/line.h"
#include "host/pc/pic.h"
#include "host/pc/ports.h"
#include "host/pc/program_waits.h"

namespace {

constexpr uint8_t kDlab = 0x80;

constexpr uint8_t kIerReceived = 0x01, kIerTransmit = 0x02, kIerModem = 0x08;
constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut2 = 0x08;
constexpr uint8_t kLsrDataReady = 0x01, kLsrThrEmpty = 0x20, kLsrTxEmpty = 0x40;
constexpr uint8_t kMsrDeltaCts = 0x01, kMsrDeltaDsr = 0x02, kMsrDeltaDcd = 0x08;
constexpr uint8_t kMsrCts = 0x10, kMsrDsr = 0x20, kMsrDcd = 0x80;
constexpr uint8_t kFcrEnable = 0x01, kFcrClearReceive = 0x02;

constexpr uint8_t kIirNone = 0x01, kIirModem = 0x00, kIirTransmit = 0x02,
                  kIirReceived = 0x04, kIirTimeout = 0x0C, kIirFifoBits = 0xC0;

constexpr int kTriggerLevels[4] = {1, 4, 8, 14};

void ensureConnected(Uart16550& u) {
  if (u.lineConnected || !u.line) return;
  u.lineConnected = true;
  u.line->connect();
  if (uartLineFailed && !u.line->connectFailure().empty()) uartLineFailed(*u.line);
}

int capacity(const Uart16550& u) { return u.fifoEnabled ? kUartFifoSize : 1; }

bool receivedAtTrigger(const Uart16550& u) {
  return u.rxCount > 0 && u.rxCount >= (u.fifoEnabled ? u.triggerLevel : 1);
}

uint8_t identification(const Uart16550& u) {
  uint8_t id = kIirNone;
  if ((u.ier & kIerReceived) && receivedAtTrigger(u))
    id = kIirReceived;
  else if ((u.ier & kIerReceived) && u.timeoutPending)
    id = kIirTimeout;
  else if ((u.ier & kIerTransmit) && u.thrEmptyPending)
    id = kIirTransmit;
  else if ((u.ier & kIerModem) && u.msrDeltas)
    id = kIirModem;
  return static_cast<uint8_t>(id | (u.fifoEnabled ? kIirFifoBits : 0));
}

void updateIrq(Uart16550& u) {
  bool level = (identification(u) & kIirNone) == 0 && (u.mcr & kMcrOut2);
  if (level == u.irqLevel) return;
  u.irqLevel = level;
  if (u.irq >= 0) picSetLine(u.irq, level);
}

// Returns whether any byte came.
bool fillFromLine(Uart16550& u) {
  if (!u.lineConnected || !u.line) return false;
  int room = capacity(u) - u.rxCount;
  if (room <= 0) return false;
  uint8_t incoming[kUartFifoSize];
  int n = u.line->receive(incoming, room);
  for (int i = 0; i < n; ++i) u.rx[(u.rxHead + u.rxCount++) % kUartFifoSize] = incoming[i];
  u.traffic += static_cast<uint32_t>(n);
  // The line had no more for us: what waits below the trigger level times out.
  if (n < room && u.fifoEnabled && u.rxCount > 0 && !receivedAtTrigger(u)) u.timeoutPending = true;
  return n > 0;
}

void noteModemLines(Uart16550& u) {
  if (!u.lineConnected || !u.line) return;
  bool dcd = u.line->carrier();
  bool cts = u.line->clearToSend();
  bool dsr = dcd;
  if (cts != u.cts) u.msrDeltas |= kMsrDeltaCts;
  if (dsr != u.dsr) u.msrDeltas |= kMsrDeltaDsr;
  if (dcd != u.dcd) u.msrDeltas |= kMsrDeltaDcd;
  // A modem line that changed is news for a polling loop: no idle wait may
  // hold it back (a line that has hung up wakes no wait of its own).
  if (cts != u.cts || dcd != u.dcd) programWorked();
  u.cts = cts;
  u.dsr = dsr;
  u.dcd = dcd;
}

uint8_t takeReceived(Uart16550& u) {
  if (u.rxCount == 0) return 0;
  uint8_t b = u.rx[u.rxHead];
  u.rxHead = (u.rxHead + 1) % kUartFifoSize;
  --u.rxCount;
  u.timeoutPending = false;  // a read restarts the time-out
  u.serviceDue = true;
  return b;
}

void clearReceiver(Uart16550& u) {
  u.rxHead = u.rxCount = 0;
  u.timeoutPending = false;
  u.serviceDue = true;
}

void writeFifoControl(Uart16550& u, uint8_t value) {
  bool enable = value & kFcrEnable;
  if (enable != u.fifoEnabled) clearReceiver(u);
  u.fifoEnabled = enable;
  if (value & kFcrClearReceive) clearReceiver(u);
  u.triggerLevel = kTriggerLevels[value >> 6];
}

void tellLineFormat(Uart16550& u) {
  uint16_t divisor = static_cast<uint16_t>(u.dlm << 8 | u.dll);
  if (divisor == u.formatDivisor && u.lcr == u.formatLineControl) return;
  u.formatDivisor = divisor;
  u.formatLineControl = u.lcr;
  if (u.line) u.line->setFormat(divisor, u.lcr);
}

void writeModemControl(Uart16550& u, uint8_t value) {
  value &= 0x1F;
  uint8_t changed = value ^ u.mcr;
  u.mcr = value;
  if ((changed & (kMcrDtr | kMcrRts)) && u.line)
    u.line->setModemControl(value & kMcrDtr, value & kMcrRts);
}

void transmit(Uart16550& u, uint8_t b) {
  if (u.line) u.line->send(b);
  ++u.traffic;
  u.thrEmptyPending = true;  // the holding register is empty again at once
  programWorked();
}

uint8_t lineStatus(Uart16550& u, bool& arrived) {
  arrived = fillFromLine(u);
  return static_cast<uint8_t>((u.rxCount ? kLsrDataReady : 0) | kLsrThrEmpty | kLsrTxEmpty);
}

uint8_t modemStatus(Uart16550& u) {
  noteModemLines(u);
  uint8_t value = static_cast<uint8_t>((u.cts ? kMsrCts : 0) | (u.dsr ? kMsrDsr : 0) |
                                       (u.dcd ? kMsrDcd : 0) | u.msrDeltas);
  u.msrDeltas = 0;
  return value;
}

// A status read that shows what the previous read of that register showed,
// with no byte moved either way meanwhile, is a polling loop that waits:
// let the host idle. Reads made with interrupts off (the receive handler's,
// or a sequence that must not be split) are no polling and leave what the
// main line saw alone; else the main line's next read after the handler's
// would look like a wait and idle up to a second before the next byte goes.
void noteStatusRead(const Uart16550& u, Uart16550::StatusSeen& last, uint8_t value, bool arrived) {
  if (arrived) programWorked();
  if (!irqEnabled()) return;
  bool waiting = value == last.value && u.traffic == last.traffic;
  last = {value, u.traffic};
  if (waiting) pollFoundNothing();
}

}  // namespace

void (*uartLineFailed)(Line& line) = nullptr;

void uartAttach(Uart16550& uart, Line* line, int irq) {
  uart = Uart16550{};
  uart.line = line;
  uart.irq = irq;
}

uint8_t uartRead(Uart16550& u, uint16_t offset) {
  ensureConnected(u);
  uint8_t value = 0xFF;
  bool arrived = false;
  switch (offset) {
    case 0:
      value = (u.lcr & kDlab) ? u.dll : takeReceived(u);
      break;
    case 1:
      value = (u.lcr & kDlab) ? u.dlm : u.ier;
      break;
    case 2:
      arrived = fillFromLine(u);
      noteModemLines(u);
      value = identification(u);
      if ((value & 0x0F) == kIirTransmit) u.thrEmptyPending = false;
      break;
    case 3:
      value = u.lcr;
      break;
    case 4:
      value = u.mcr;
      break;
    case 5:
      value = lineStatus(u, arrived);
      break;
    case 6:
      value = modemStatus(u);
      break;
    case 7:
      value = u.scr;
      break;
  }
  updateIrq(u);
  if (offset == 2) noteStatusRead(u, u.lastIir, value, arrived);
  if (offset == 5) noteStatusRead(u, u.lastLsr, value, arrived);
  if (offset == 6) noteStatusRead(u, u.lastMsr, value, arrived);
  return value;
}

void uartWrite(Uart16550& u, uint16_t offset, uint8_t value) {
  ensureConnected(u);
  switch (offset) {
    case 0:
      if (u.lcr & kDlab)
        u.dll = value;
      else
        transmit(u, value);
      break;
    case 1:
      if (u.lcr & kDlab) {
        u.dlm = value;
      } else {
        if ((value & kIerTransmit) && !(u.ier & kIerTransmit)) u.thrEmptyPending = true;
        u.ier = value & 0x0F;
      }
      break;
    case 2:
      writeFifoControl(u, value);
      break;
    case 3:
      u.lcr = value;
      if (!(value & kDlab)) tellLineFormat(u);
      break;
    case 4:
      writeModemControl(u, value);
      break;
    case 7:
      u.scr = value;
      break;
  }
  updateIrq(u);
}

void uartService(Uart16550& u) {
  if (!u.lineConnected || !u.line) return;
  const bool lineChanged = u.line->service();
  if (!lineChanged && !u.serviceDue) return;
  u.serviceDue = false;
  if (fillFromLine(u)) programWorked();
  noteModemLines(u);
  updateIrq(u);
}
