// The BIOS and DOS calls the program makes, answered as plain DOS 7.10 or,
// for tests, as a multitasking host would.
#include "host/pc/bios.h"

#include "host/pc/console.h"
#include "host/pc/ports.h"

namespace {

constexpr uint8_t kDosMajor = 7, kDosMinor = 10;
constexpr uint8_t kOs2DosMajor = 20;
constexpr uint8_t kCurrentDrive = 2;  // C:
constexpr uint8_t kLastDrive = 5;     // A: to E:
constexpr uint16_t kDesqViewDefaultVersion = 0x0200;

HostPersona persona;
int releases = 0;

bool is(HostKind kind) { return persona.kind == kind; }
uint16_t personaVersion() { return static_cast<uint16_t>(persona.major << 8 | persona.minor); }

void videoService(Registers& regs) {
  switch (regs.ah()) {
    case 0x01:
      conSetCursorShape(regs.cx);
      break;
    case 0x03: {
      ConsoleWindow w = conCurrentWindow();
      int column = w.x1 + conWhereX() - 2, row = w.y1 + conWhereY() - 2;
      regs.cx = conCursorShape();
      regs.dx = static_cast<uint16_t>(row << 8 | column);
      break;
    }
    default:
      break;
  }
}

// Set date: the host's clock is not the door's to change, so every date is
// refused as DOS refuses an invalid one. Multitaskers answer their
// installation check (the date "DESQ") instead.
void setDate(Registers& regs) {
  bool desqCheck = regs.cx == 0x4445 && regs.dx == 0x5351;
  bool answersCheck = is(HostKind::DesqView) || is(HostKind::TopView);
  regs.setAl(desqCheck && answersCheck ? 0x00 : 0xFF);
}

void dosService(Registers& regs) {
  switch (regs.ah()) {
    case 0x30:
      if (is(HostKind::Os2)) {
        regs.setAl(persona.major ? persona.major : kOs2DosMajor);
        regs.setAh(persona.minor);
      } else {
        regs.setAl(kDosMajor);
        regs.setAh(kDosMinor);
      }
      regs.bx = 0;
      regs.cx = 0;
      break;
    case 0x2B:
      setDate(regs);
      break;
    case 0x19:
      regs.setAl(kCurrentDrive);
      break;
    case 0x0E:
      regs.setAl(kLastDrive);
      break;
    default:
      break;
  }
}

void multiplexService(Registers& regs) {
  if (regs.ax == 0x160A && is(HostKind::Windows)) {
    regs.ax = 0;
    regs.bx = personaVersion();
    regs.cx = 3;  // enhanced mode
  } else if (regs.ax == 0x1680) {
    ++releases;
    if (is(HostKind::Windows) || is(HostKind::Os2)) regs.setAl(0);
  }
}

void systemService(Registers& regs) {
  if (regs.ax == 0x1022) {
    if (is(HostKind::DesqView)) regs.bx = persona.major ? personaVersion() : kDesqViewDefaultVersion;
  } else if (regs.ax == 0x1000) {
    ++releases;
  }
}

}  // namespace

void intr(uint8_t vector, Registers& regs) {
  deliverInterrupts();
  switch (vector) {
    case 0x10:
      videoService(regs);
      break;
    case 0x21:
      dosService(regs);
      break;
    case 0x2F:
      multiplexService(regs);
      break;
    case 0x15:
      systemService(regs);
      break;
    default:
      break;
  }
}

void setHostPersona(const HostPersona& newPersona) {
  deliverInterrupts();
  persona = newPersona;
}

int timeSliceReleases() { return releases; }

void biosReset() {
  persona = HostPersona{};
  releases = 0;
  biosModeControl = 0x29;
}
