#pragma once
// The sysop's hot keys on the local keyboard.

// Reads one local key: an ordinary key is returned, an extended key is
// carried out as a hot key and gives 0.
char sysopKey();
