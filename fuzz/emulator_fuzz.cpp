// Any bytes, in writes of any length: the emulator never crashes, the cursor
// stays inside the window and the collected sequence never passes 255.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/pc/console.h"
#include "term/emulator.h"
#include "support/in_process.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkCursorInWindow() {
  const ConsoleWindow w = conCurrentWindow();
  check(conWhereX() >= 1 && conWhereX() <= w.x2 - w.x1 + 1);
  check(conWhereY() >= 1 && conWhereY() <= w.y2 - w.y1 + 1);
  check(escapeBuffer.length() <= 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the window's height and the length of each write.
  const int chunk = 1 + data[0] % 16;
  conWindow(1, 1, 80, 1 + data[0] % 23);
  emulatorReset();
  for (size_t i = 1; i < size; i += chunk) {
    Str255 piece;
    for (size_t j = i; j < size && j < i + chunk; ++j) piece.append(static_cast<char>(data[j]));
    localWrite(piece);
    checkCursorInWindow();
  }
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzMachineStart();
  return 0;
}
