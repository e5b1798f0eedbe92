#pragma once
// Hosts of a test network, each in a network namespace of its own: host i
// has eth0 with 10.250.0.(i+1)/24, the other end of its veth pair on a
// bridge in a switch namespace. Nothing changes in the namespace of this
// process (no address, route or firewall rule). The namespaces' names hold
// this process's id ("parrotone-lab-PID-N"); they are removed when the lab
// goes, on a signal that ends the process, and by the next lab once the
// process that made them is gone (a SIGKILL leaves them).

#include <string>
#include <vector>

class NetworkLab {
 public:
  explicit NetworkLab(size_t hosts);
  ~NetworkLab();
  NetworkLab(const NetworkLab&) = delete;
  NetworkLab& operator=(const NetworkLab&) = delete;

  // Empty once the network is up, else why it is not.
  const std::string& error() const { return error_; }
  std::string host(size_t i) const { return "10.250.0." + std::to_string(i + 1); }
  std::string netnsPath(size_t i) const { return "/run/netns/" + names_[i]; }

  // Runs argv in the host's namespace: empty when it ended with 0, else
  // its output and how it ended.
  std::string runIn(size_t i, const std::vector<std::string>& argv) const;
  // nftables in the host's namespace drops everything on its eth0, until
  // healed.
  std::string cutOff(size_t i) const;
  std::string heal(size_t i) const;
  // The host's link carries at most rate (as tc takes it, "32kbit") each
  // way; an empty rate lifts the limit.
  std::string slow(size_t i, const std::string& rate) const;

 private:
  std::string setUp(size_t hosts);
  std::vector<std::string> names_;  // the hosts', then the switch's
  std::string error_;
};

// In a child about to exec: moves it into the namespace at path (under
// /run/netns) and has it die with its parent. False when it cannot.
bool enterNetworkNamespace(const std::string& path);
