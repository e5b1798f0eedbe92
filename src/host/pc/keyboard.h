#pragma once
// The local keyboard as a PC's: ordinary keys as their character, extended
// keys as 0 followed by the PC scan code.

// True when a key is waiting; does not consume it.
bool kbdPressed();
// Waits for and returns one key.
char kbdRead();

// Puts a key code into the keyboard buffer, as the keyboard's interrupt
// does; false when the buffer is full and the key is lost.
bool kbdQueuePush(char code);
// Key codes the buffer can still take.
int kbdQueueRoom();
// Empties the buffer (a fresh machine).
void kbdReset();
