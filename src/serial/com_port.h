/*
 * The receive interrupt and its callers share one global port record: the interrupt advances tail,
 * comReadByte advances head. Until comOpen has opened the port, comConfigure and comSendByte do
 * nothing.
 */
#pragma once
// The interrupt-driven UART driver.

#include <cstdint>

#include "base/str255.h"
#include "host/pc/ports.h"

constexpr int kRingSize = 1024;

struct ComPort {
  bool isOpen = false;
  uint16_t base = 0;
  uint8_t vector = 0;
  uint8_t picMask = 0;
  uint16_t picBase = 0x20;
  bool secondController = false;
  uint8_t ring[kRingSize] = {};
  // Equal head and tail mean an empty ring, so it holds at most 1023 bytes.
  volatile uint16_t head = 0;
  volatile uint16_t tail = 0;
  InterruptHandler savedVector = nullptr;
  bool ctsHandshake = true;
  bool xonXoff = true;
  volatile bool xoffReceived = false;
};

extern ComPort comPort;

void comOpen(int port);
void comClose();
void comConfigure(int32_t speed, int dataBits, int parity, int stopBits);
void comSetSpeed(int32_t speed);
void comSetLineFormat(int dataBits, int parity, int stopBits);
void comSetFifo(int level);
bool comCharReady();
bool comCarrier();
uint8_t comReadByte();
void comSendByte(uint8_t b);
void comSend(const Str255& text);
void comReceiveInterrupt();
