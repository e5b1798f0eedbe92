#pragma once
// What the driver's XOFF wait calls in key input above it, so that a caller
// who holds output is under the same watchdogs as one who types nothing.
// The door installs key input's own at start-up; until then the wait lasts
// as long as carrier does.

struct HoldHooks {
  // A wait for XON begins.
  void (*holdBegins)();
  // One pass of that wait; false when the door is ending the call and its
  // last bytes may no longer be held.
  bool (*holdPass)();
};

extern HoldHooks holdHooks;
