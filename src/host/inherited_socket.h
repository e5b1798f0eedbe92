#pragma once
// The caller's socket that a BBS hands on by its descriptor number (as
// DOOR32.SYS does), put behind a COM port.

#include <cstdint>

// True when handle is an open socket descriptor of this process.
bool isOpenSocket(int32_t handle);
// True when the host options name the port's line (--comN=...).
bool comLineNamed(int port);
// Connects the port to the socket, with the host options' telnet and
// character set; the port must not have been used yet. False when the
// handle is no open descriptor.
bool connectComToSocket(int port, int32_t handle);
