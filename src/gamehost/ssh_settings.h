#pragma once
// The game host's SSH options: where SSH callers connect and which file
// holds the host's key.

#include <string>
#include <vector>

#include "base/command_line.h"

struct SshSettings {
  std::string address = "127.0.0.1";
  std::string port;         // empty: no SSH listener
  std::string hostKeyPath;  // empty: ssh_host_ed25519_key in the game directory
  bool enabled() const { return !port.empty(); }
};

std::vector<OptionSpec> sshOptions(SshSettings& settings);

// Gives the host key its default path in gameDir (absolute) when none was
// named.
void completeSshSettings(SshSettings& settings, const std::string& gameDir);
