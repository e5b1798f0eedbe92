#pragma once
// What key input and the output core call in the sysop console above
// them. The door installs the sysop console's own at start-up; until then
// an extended local key is dropped and no status bar is drawn.

struct SysopHooks {
  // Reads one local key: an ordinary key is returned, an extended key is
  // carried out as a hot key and gives 0.
  char (*sysopKey)();
  // Draws the status bar; redraw clears it first.
  void (*statusLine)(bool redraw);
};

extern SysopHooks sysopHooks;
