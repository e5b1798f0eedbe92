#pragma once
// Software interrupts of the BIOS and DOS that the program calls: the video
// service's cursor shape (0x10), DOS (0x21), the multiplex interrupt (0x2F)
// and the system services (0x15). They answer as plain DOS; tests can make
// them answer as another host.

#include <cstdint>

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
  uint8_t ah() const { return ax >> 8; }
  uint8_t al() const { return ax & 0xFF; }
  void setAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void setAl(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
};

void intr(uint8_t vector, Registers& regs);

// BIOS data byte 0040:0065: the last value written to the mode port 0x3D8.
extern uint8_t biosModeControl;

enum class HostKind { PlainDos, Windows, Os2, DesqView, TopView };
struct HostPersona {
  HostKind kind = HostKind::PlainDos;
  uint8_t major = 0, minor = 0;  // Windows version, or the OS/2 DOS box's 20.x
};
void setHostPersona(const HostPersona& persona);
// Calls of the time-slice services made so far (int 0x2F 0x1680, int 0x15 0x1000).
int timeSliceReleases();

// Plain DOS again, with no time-slice calls counted (a fresh machine).
void biosReset();
