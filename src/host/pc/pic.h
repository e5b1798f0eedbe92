#pragma once
// The two 8259 interrupt controllers: master at 0x20/0x21 (IRQ 0-7, vectors
// 0x08-0x0F), slave at 0xA0/0xA1 (IRQ 8-15, vectors 0x70-0x77) cascaded on
// IRQ 2. Devices drive their IRQ line; the program masks, and ends each
// interrupt with 0x20 to the controller's command port.

#include <cstdint>

void picSetLine(int irq, bool level);
// The vector of the highest-priority IRQ that may be delivered now, or -1;
// marks it in service.
int picAcknowledge();
void picReset();

// The controllers' command and mask ports: 0x20, 0x21, 0xA0 and 0xA1.
bool picOwnsPort(uint16_t port);
uint8_t picPortIn(uint16_t port);
void picPortOut(uint16_t port, uint8_t value);
