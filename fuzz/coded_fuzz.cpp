// Arbitrary coded texts with arbitrary macro fields: writeCoded always ends.
// The input is split at 0xFF bytes into the text and the fields.

#include <cstddef>
#include <cstdint>

#include "base/door_info.h"
#include "host/pc/console.h"
#include "term/coded.h"
#include "term/emulator.h"
#include "support/in_process.h"

namespace {

// The pause code would wait for a key that never comes; it becomes "PX".
Str255 withoutPauses(const Str255& text) {
  Str255 out;
  for (int i = 0; i < text.length(); ++i) {
    const bool pause = i >= 2 && text[i - 2] == '`' && (text[i - 1] | 0x20) == 'p' && (text[i] | 0x20) == 'a';
    out.append(pause ? 'X' : text[i]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str255* const fields[] = {&doorInfo.location, &doorInfo.phone,     &doorInfo.userName,
                            &doorInfo.alias,    &doorInfo.firstName, &doorInfo.sysopName,
                            &doorInfo.bbsName,  &doorInfo.programId};
  Str255 text;
  Str255* target = &text;
  size_t next = 0;
  for (Str255* field : fields) field->clear();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      if (next == sizeof fields / sizeof fields[0]) break;
      target = fields[next++];
      continue;
    }
    target->append(static_cast<char>(data[i]));
  }
  for (Str255* field : fields) *field = withoutPauses(*field);
  conWindow(1, 1, 80, 23);
  emulatorReset();
  writeCoded(withoutPauses(text));
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzMachineStart();
  return 0;
}
