#pragma once
// parrotone-host started for a test: in a directory of its own, on free
// loopback ports, its log in host.log there.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

// The milliseconds left until deadline, for a wait that ends when what it
// waits for arrives.
int msUntil(Clock::time_point deadline);

class GameHost {
 public:
  // Starts the host and waits until it listens (or ends).
  GameHost(const std::string& dir, int nodes, std::vector<std::string> options = {});
  ~GameHost() { stop(); }
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  // The telnet port, 0 when the host did not start listening.
  int port() const { return port_; }
  // The port the log names after text ("ssh on 127.0.0.1:"), or 0.
  int loggedPort(const std::string& text) const;
  std::string log() const;
  // Waits until the log holds text; true if it came.
  bool waitForLog(const std::string& text) const;
  // SIGTERM, and the host's end as waitpid gives it.
  int stop();

 private:
  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
  int status_ = -1;
};

// name -> score for every record of a SCORES.DAT.
std::map<std::string, int> readScores(const std::string& path);

struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
};
