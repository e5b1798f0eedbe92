#pragma once
// One BBS's binkd, as the league's sysops set it up: binkd.cfg in the BBS's
// directory names the league's outbound (the domain line) and inbound, and
// a node line with 127.0.0.1:PORT and a session password for each link;
// the server listens on its own loopback port, and polls call out and end
// once the queue is empty. The server and its sessions are stopped when
// this goes.

#include <sys/types.h>

#include <string>
#include <vector>

struct BinkdLink {
  std::string address;  // 2:250/1
  int port;
  std::string password;
};

class BinkdNode {
 public:
  BinkdNode(std::string dir, const std::string& address, const std::string& name, int port,
            const std::vector<BinkdLink>& links);
  ~BinkdNode();
  BinkdNode(const BinkdNode&) = delete;
  BinkdNode& operator=(const BinkdNode&) = delete;

  // The binkd the build found, or empty.
  static std::string program();
  // Starts `binkd -s` and waits until it listens; empty, or why not.
  std::string startServer();
  // `binkd -p` (with `-P address`, a poll of that node): one round of
  // calls; empty once it has ended well, or why not.
  std::string poll(const std::string& address = "") const;
  // binkd's log, for a failure's message.
  std::string log() const;

 private:
  pid_t start(const std::vector<std::string>& args) const;

  std::string dir_;
  std::string config_;
  int port_;
  pid_t server_ = -1;
};
