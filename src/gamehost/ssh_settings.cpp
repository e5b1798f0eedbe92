#include "gamehost/ssh_settings.h"

#include "host/lines/line_choice.h"

std::vector<OptionSpec> sshOptions(SshSettings& settings) {
  return {
      {"--ssh", "[ADDR:]PORT", "also take SSH callers, no password asked (on\n127.0.0.1 unless an address is given)",
       [&settings](const std::string& value) -> std::string {
         std::string host;
         if (!splitHostPort(value, true, true, host, settings.port)) return "expected [ADDR:]PORT";
         if (!host.empty()) settings.address = host;
         return {};
       }},
      {"--ssh-host-key", "FILE", "the SSH host key, made at the first start\n(default: ssh_host_ed25519_key in the game\ndirectory)",
       [&settings](const std::string& value) -> std::string {
         if (value.empty()) return "expected a path";
         settings.hostKeyPath = value;
         return {};
       }},
  };
}

void completeSshSettings(SshSettings& settings, const std::string& gameDir) {
  if (settings.hostKeyPath.empty()) settings.hostKeyPath = gameDir + "/ssh_host_ed25519_key";
}
