#pragma once
// The game host's nodes: which call holds each one, from which address and
// since when.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct NodeCallState {
  pid_t process = 0;    // the call's process (greeting, then the door); 0: free
  int socket = -1;      // the host's own descriptor of the caller's socket
  std::string address;  // the peer's address, without the port
  std::string peer;     // address and port, for the log
  int64_t sinceMs = 0;  // when the caller connected (monotonic)
};

class NodeTable {
 public:
  explicit NodeTable(int nodes) : calls_(static_cast<size_t>(nodes) + 1) {}

  int nodes() const { return static_cast<int>(calls_.size()) - 1; }
  // The lowest free node, or 0 when all are busy.
  int freeNode() const;
  int busyNodes() const;
  // Calls held by that address.
  int callsFrom(const std::string& address) const;
  NodeCallState& at(int node) { return calls_[static_cast<size_t>(node)]; }
  const NodeCallState& at(int node) const { return calls_[static_cast<size_t>(node)]; }
  // The node whose call runs in that process, or 0.
  int nodeOf(pid_t process) const;

 private:
  std::vector<NodeCallState> calls_;  // index 0 unused
};
