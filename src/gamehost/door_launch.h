#pragma once
// Starts the door for one call of the game host, on the caller's socket.

#include <string>

#include "host/lines/line_settings.h"

struct DoorCommand {
  std::string door;        // the door program's path
  std::string gameDir;     // its current directory, where SCORES.DAT lives
  std::string configPath;  // the node's configuration file
  CallerCharset charset = CallerCharset::Cp437;
  int logFd = 2;           // the door's standard error: the host's log
  bool telnet = true;      // false: no telnet on the socket (a web or RLogin caller)
  bool rlogin = false;     // an RLogin connection past its handshake
  int node = 0;            // the call's node, whose flag says the door started
};

// Replaces this process with the door. The socket stays open for it (the
// drop file names its number); standard input and output go to /dev/null,
// standard error to the host's log. When the door cannot be started the
// caller is told so and the process ends with code 127.
[[noreturn]] void execDoor(const DoorCommand& command, int socket);

// One flag per node in memory that the host shares with its calls'
// processes, set as a call's door starts: a call that ended before its
// door (a caller who gave no name) has no exit code to log. The host makes
// them before its first call; without them every call counts as having
// run its door.
void shareDoorStartedFlags(int nodes);
// In the host, as a call on node begins and ends.
void clearDoorStarted(int node);
bool doorStarted(int node);
