#include "host/dos/multitasker.h"

#include "host/pc/bios.h"

uint16_t hostKind = 0;
uint16_t hostVersion = 0;
Str255 hostName;

namespace {

constexpr uint16_t kPlainDos = 0;
constexpr uint16_t kWindows = 1;
constexpr uint16_t kOs2 = 2;
constexpr uint16_t kDesqView = 3;
constexpr uint16_t kTopView = 4;

constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kMultiplexInterrupt = 0x2F;
constexpr uint8_t kSystemInterrupt = 0x15;

// An OS/2 DOS box reports DOS version 20.x.
bool detectOs2() {
  Registers regs;
  regs.ax = 0x3001;
  intr(kDosInterrupt, regs);
  if (regs.al() != 20) return false;
  hostKind = kOs2;
  hostVersion = static_cast<uint16_t>((regs.al() / 10) * 256 + regs.ah());
  return true;
}

// Windows answers its version call with AX 0 and the version in BX.
bool detectWindows() {
  Registers regs;
  regs.ax = 0x160A;
  intr(kMultiplexInterrupt, regs);
  if (regs.ax != 0) return false;
  hostKind = kWindows;
  hostVersion = regs.bx;
  return true;
}

// The multitasker get-version call leaves BX 0 when nothing answers.
bool detectDesqView() {
  Registers regs;
  regs.ax = 0x1022;
  regs.bx = 0;
  intr(kSystemInterrupt, regs);
  if (regs.bx == 0) return false;
  hostKind = kDesqView;
  return true;
}

// Setting the invalid date "DESQ" fails with AL 0xFF under plain DOS.
bool detectTopView() {
  Registers regs;
  regs.ax = 0x2B01;
  regs.cx = 0x4445;
  regs.dx = 0x5351;
  intr(kDosInterrupt, regs);
  if (regs.al() == 0xFF) return false;
  hostKind = kTopView;
  return true;
}

const char* nameOfHost(uint16_t kind) {
  switch (kind) {
    case kWindows: return "Windows";
    case kOs2: return "OS/2";
    case kDesqView: return "DesqView";
    case kTopView: return "TopView";
    default: return "DOS";
  }
}

}  // namespace

void detectMultitasker() {
  hostKind = kPlainDos;
  hostVersion = 0;
  if (!detectOs2() && !detectWindows() && !detectDesqView()) detectTopView();
  releaseTimeSlice();
  hostName = nameOfHost(hostKind);
}

void releaseTimeSlice() {
  Registers regs;
  switch (hostKind) {
    case kWindows:
    case kOs2:
      regs.ax = 0x1680;
      intr(kMultiplexInterrupt, regs);
      break;
    case kDesqView:
    case kTopView:
      regs.ax = 0x1000;
      intr(kSystemInterrupt, regs);
      break;
    default:
      break;
  }
}
