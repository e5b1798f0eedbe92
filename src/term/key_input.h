#pragma once
// Every key the program waits for, with the carrier, time and inactivity
// watchdogs.

#include <cstdint>

char doorReadKey();

// A key and where it came from: the sysop's keyboard, or the caller.
struct KeyPress {
  char key;
  bool local;
};
// As doorReadKey, saying where the key came from.
KeyPress doorReadKeyPress();
bool doorKeyWaiting();
int16_t waitRemoteByte(int16_t seconds);
bool detectAnsi();
