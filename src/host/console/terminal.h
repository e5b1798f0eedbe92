#pragma once
// The sysop's terminal: raw mode while the door runs, restored at every end.

#include <string>

// Where the sysop screen is shown: the controlling terminal when there is
// one (Auto), that terminal or nothing at all (Tty), or nowhere (None).
enum class ConsoleMode { Auto, Tty, None };

// Opens the sysop console: the controlling terminal when there is one and
// it is not the caller's line (lineFd, or -1). Without one the screen lives
// in memory only. Returns why no terminal could be used when the mode is
// Tty, else empty.
std::string terminalOpen(ConsoleMode mode, int lineFd);
bool terminalInUse();
// Descriptor to read keys from, or -1.
int terminalInputFd();
// Puts the terminal back as it was; safe to call more than once.
void terminalRestore();
// Hands the terminal to a child program and takes it back afterwards.
void terminalSuspend();
void terminalResume();
// The terminal went away (a hang-up): stop drawing on it and reading it.
void terminalLost();
