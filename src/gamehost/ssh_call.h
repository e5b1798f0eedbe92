#pragma once
// One SSH caller, in the call's own process: the key exchange, the caller's
// name from the SSH user name (no password is asked), the terminal from the
// pty request, then the door on one end of a socket pair and the bytes
// pumped between it and the SSH channel until one side hangs up.

#include <string>

#include "gamehost/host_settings.h"
#include "gamehost/node_table.h"
#include "gamehost/ssh_host_key.h"

// Serves the caller on state.socket (already accepted) on that node, then
// ends the process; the door is gone by then.
[[noreturn]] void serveSshCall(const HostSettings& settings, const SshHostKey& hostKey, const NodeCallState& state,
                               int node);
