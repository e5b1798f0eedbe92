#pragma once
// parrotone-host as the end-to-end tests run it: in a directory of its own,
// on free loopback ports, with its log in host.log there.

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
  // Listens for telnet on a free port; options add to that.
  GameHost(const std::string& dir, int nodes, std::vector<std::string> options = {});
  ~GameHost() { stop(); }
  // The telnet port.
  int port() const { return port_; }
  // The port the log names after label ("rlogin on"), waiting for it; 0
  // when none came.
  int portAfter(const std::string& label) const;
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
