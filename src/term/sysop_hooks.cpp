#include "term/sysop_hooks.h"

#include "host/pc/keyboard.h"

namespace {

char plainLocalKey() {
  const char key = kbdRead();
  if (key == 0) kbdRead();  // the scan code of an extended key
  return key;
}

void noStatusLine(bool) {}

}  // namespace

SysopHooks sysopHooks = {plainLocalKey, noStatusLine};
