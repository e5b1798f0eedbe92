/*
 * Supplies default hooks that never end an XOFF wait themselves.
 */
#include "serial/hold_hooks.h"

namespace {

void noWatchBegins() {}
bool keepHolding() { return true; }

}  // namespace

HoldHooks holdHooks = {noWatchBegins, keepHolding};
