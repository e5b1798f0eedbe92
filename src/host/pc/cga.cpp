// The colour adapter's status and mode control ports.
#include "host/pc/cga.h"

#include "host/pc/bios.h"

uint8_t biosModeControl = 0x29;

namespace {
constexpr uint16_t kModeControlPort = 0x3D8;
constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kDisplayEnable = 0x01;
uint8_t status = 0;
}  // namespace

bool cgaOwnsPort(uint16_t port) { return port == kModeControlPort || port == kStatusPort; }

// Retrace and display-enable toggle on every read, so retrace waits end.
uint8_t cgaPortIn(uint16_t port) {
  if (port != kStatusPort) return 0xFF;
  status ^= kVerticalRetrace | kDisplayEnable;
  return status;
}

// The emulated display never goes dark, so a mode write has nothing to do;
// the BIOS byte at 0040:0065 keeps the mode the BIOS set, as on a PC.
void cgaPortOut(uint16_t, uint8_t) {}
