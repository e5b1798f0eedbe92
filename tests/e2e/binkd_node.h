#pragma once
// One BBS's binkd, as the league's sysops set it up: binkd.cfg in the BBS's
// directory names the league's outbound (the domain line) and inbound, and
// a node line with HOST:PORT and a session password for each link; the
// server listens on its own port (on loopback, or on its address in a
// network namespace), and polls call out and end once the queue is empty.
// The server and its sessions are stopped when this goes.

#include <sys/types.h>

#include <string>
#include <vector>

struct BinkdLink {
  std::string address;  // 2:250/1
  int port;
  std::string password;
  std::string host = "127.0.0.1";
};

// Where the node's binkd runs: its address, the network namespace it runs
// in (a path under /run/netns; empty: this process's), and lines added to
// its binkd.cfg.
struct BinkdPlace {
  std::string host = "127.0.0.1";
  std::string netns;
  std::vector<std::string> extraConfig;
};

class BinkdNode {
 public:
  BinkdNode(std::string dir, const std::string& address, const std::string& name, int port,
            const std::vector<BinkdLink>& links, BinkdPlace place = {});
  ~BinkdNode();
  BinkdNode(const BinkdNode&) = delete;
  BinkdNode& operator=(const BinkdNode&) = delete;

  // The binkd the build found, or empty.
  static std::string program();
  // Starts `binkd -s` and waits until it listens; empty, or why not.
  std::string startServer();
  // Stops the server and its sessions.
  void stopServer();
  // `binkd -p` (with `-P address`, a poll of that node): one round of
  // calls; empty once it has ended well, or why not.
  std::string poll(const std::string& address = "") const;
  // The same in two halves: a poll started, and its end awaited.
  pid_t startPoll(const std::string& address = "") const;
  std::string endPoll(pid_t poll) const;
  // binkd's log, for a failure's message.
  std::string log() const;

 private:
  pid_t start(const std::vector<std::string>& args) const;

  std::string dir_;
  std::string config_;
  int port_;
  BinkdPlace place_;
  pid_t server_ = -1;
};
