#include "term/hold_watch.h"

#include "serial/hold_hooks.h"
#include "term/key_watch.h"

namespace {

KeyWatch holdWatch;
// Set while a watchdog check runs: the bytes a watchdog writes as it ends
// the call (its message, the farewell) are the call's last and are not held.
bool checking = false;

void holdBegins() {
  if (!checking) keyWatchStart(holdWatch);
}

bool holdPass() {
  if (checking) return false;
  checking = true;
  keyWatchCheck(holdWatch);
  checking = false;
  return true;
}

}  // namespace

void holdWatchInstall() {
  checking = false;
  holdHooks = {holdBegins, holdPass};
}
