#pragma once
// The colour adapter's mode control (0x3D8) and status (0x3DA) ports.

#include <cstdint>

bool cgaOwnsPort(uint16_t port);
uint8_t cgaPortIn(uint16_t port);
void cgaPortOut(uint16_t port, uint8_t value);
