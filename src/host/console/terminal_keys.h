#pragma once
// Keys typed at the sysop's terminal, decoded into PC key codes and put
// into the PC's keyboard buffer.

// Reads what the terminal has sent, without waiting. Also shows the screen
// now and then, so that drawing never waits long while the program polls
// the keyboard.
void terminalReadKeys();
