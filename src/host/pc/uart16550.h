#pragma once
// A 16550A UART as the program sees it through its eight registers: divisor
// latch, interrupt enable and identification, FIFO control with trigger
// levels 1, 4, 8 and 14 and the character time-out, line control, modem
// control, line and modem status, scratch. Its interrupt output, gated by
// OUT2 as on a PC, drives an IRQ line of the 8259s. Its serial side is a
// Line; transmission is instant, so the transmitter is always empty and the
// line's CTS is what holds a sender back.

#include <cstdint>

class Line;

constexpr int kUartFifoSize = 16;

struct Uart16550 {
  Line* line = nullptr;
  int irq = -1;
  bool lineConnected = false;

  uint8_t ier = 0, lcr = 0, mcr = 0, scr = 0;
  uint8_t dll = 0x0C, dlm = 0;
  bool fifoEnabled = false;
  int triggerLevel = 1;

  uint8_t rx[kUartFifoSize] = {};
  int rxHead = 0, rxCount = 0;
  bool timeoutPending = false;  // character time-out: data below the trigger, line quiet
  bool serviceDue = true;       // the FIFO changed: the next service looks at the line
  bool thrEmptyPending = false; // transmit holding register empty interrupt

  bool cts = false, dsr = false, dcd = false;  // as last seen
  uint8_t msrDeltas = 0;

  bool irqLevel = false;
  uint16_t formatDivisor = 0;  // what the line was last told
  uint8_t formatLineControl = 0xFF;
  // For telling a polling loop that waits from one that makes progress:
  // bytes moved either way, and what each status register showed last.
  uint32_t traffic = 0;
  struct StatusSeen {
    uint8_t value = 0;
    uint32_t traffic = 0;
  } lastLsr, lastMsr, lastIir;
};

// Called when a line cannot be opened at the first register access; the
// host ends the program there. Null: the line just has no carrier.
extern void (*uartLineFailed)(Line& line);

// Connects the chip to its line and IRQ; the line is opened at the first
// register access.
void uartAttach(Uart16550& uart, Line* line, int irq);
uint8_t uartRead(Uart16550& uart, uint16_t offset);
void uartWrite(Uart16550& uart, uint16_t offset, uint8_t value);
// Takes waiting bytes from the line as the FIFO has room, notes modem-line
// changes and brings the IRQ line up to date; when neither the line nor the
// FIFO changed since the last service, there is nothing to do.
void uartService(Uart16550& uart);
