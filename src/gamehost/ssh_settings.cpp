/*
 * Stores the SSH options' values in an SshSettings and fills in the key path afterwards.
 */
#include "gamehost/ssh_settings.h"

#include "gamehost/listen_option.h"

// The handler keeps a reference to settings, which must outlive the returned list.
std::vector<OptionSpec> sshOptions(SshSettings& settings) {
  return {
      listenOption("--ssh",
                   "also take SSH callers, no password asked (on\n127.0.0.1 unless an address is given)",
                   settings.address, settings.port),
      {"--ssh-host-key", "FILE", "the SSH host key, made at the first start\n(default: ssh_host_ed25519_key in the game\ndirectory)",
       [&settings](const std::string& value) -> std::string {
         if (value.empty()) return "expected a path";
         settings.hostKeyPath = value;
         return {};
       }},
  };
}

void completeSshSettings(SshSettings& settings, const std::string& gameDir) {
  // The option refuses an empty value, so an empty path means that none was given; this must run
  // after parsing.
  if (settings.hostKeyPath.empty()) settings.hostKeyPath = gameDir + "/ssh_host_ed25519_key";
}
