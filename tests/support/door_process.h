#pragma once
// Pieces for starting the built door as a child process with its caller on
// loopback, as a BBS starts it.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Milliseconds on a clock that never goes back.
int64_t nowMs();

// A TCP port on 127.0.0.1 that is free at the moment.
int freeLoopbackPort();
// A connected pair of loopback TCP sockets: what a BBS accepted, and its
// caller. Both close on exec.
bool loopbackPair(int& accepted, int& caller);
// A socket connected to that loopback port (close on exec), or -1.
int connectLoopback(int port);

// The end of a started child, for a poll() loop that moves its bytes while
// it waits: fd() becomes readable when the child ends (a pidfd); where the
// kernel has none, pollTimeout() keeps each wait short so that reap() is
// asked again soon.
class ChildEnd {
 public:
  ChildEnd() = default;
  ~ChildEnd();
  ChildEnd(const ChildEnd&) = delete;
  ChildEnd& operator=(const ChildEnd&) = delete;

  // Watches this child from now on; call right after fork().
  void watch(pid_t pid);
  // The descriptor to poll while the child runs, else -1.
  int fd() const { return ended_ ? -1 : fd_; }
  // How long such a poll() may block when leftMs remain.
  int pollTimeout(int64_t leftMs) const;
  // Reaps the child if it has ended; true once it has.
  bool reap();
  bool ended() const { return ended_; }
  int status() const { return status_; }  // as waitpid gave it
  // Kills a child that still runs and reaps it.
  void kill();

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

// In the child: standard input from /dev/null, output and error appended to
// logFile.
void redirectStdio(const std::string& logFile);
// In the child: runs the built door with these arguments after its name.
[[noreturn]] void execDoor(const std::vector<std::string>& args);
