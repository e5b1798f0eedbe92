#pragma once
// The sysop's hot keys on the local keyboard.

// Reads one local key: an ordinary key is returned, an extended key is
// carried out as a hot key and gives 0.
char sysopKey();

// Set each time sysopKey hands on an ordinary local key. A reader that
// clears it before doorReadKey learns from it whether the key came from the
// local keyboard or from the caller.
extern bool localKeyPassed;
