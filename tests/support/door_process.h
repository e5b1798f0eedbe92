#pragma once
// Pieces for starting the built door as a child process with its caller on
// loopback, as a BBS starts it.

#include <cstdint>
#include <string>
#include <vector>

// Milliseconds on a clock that never goes back.
int64_t nowMs();

// A TCP port on 127.0.0.1 that is free at the moment.
int freeLoopbackPort();
// A connected pair of loopback TCP sockets: what a BBS accepted, and its
// caller. Both close on exec.
bool loopbackPair(int& accepted, int& caller);
// A socket connected to that loopback port (close on exec), or -1.
int connectLoopback(int port);

// In the child: standard input from /dev/null, output and error appended to
// logFile.
void redirectStdio(const std::string& logFile);
// In the child: runs the built door with these arguments after its name.
[[noreturn]] void execDoor(const std::vector<std::string>& args);
