#pragma once
// The built door started as a BBS starts it for a caller it has accepted:
// the BBS's end of a loopback TCP connection becomes the door's COM1
// (--com1=fd:3), the other end is the caller, who drops the door's telnet
// negotiations and keeps everything else it receives.

#include <sys/types.h>

#include <string>
#include <vector>

class LoopbackDoor {
 public:
  LoopbackDoor() = default;
  ~LoopbackDoor();
  LoopbackDoor(const LoopbackDoor&) = delete;
  LoopbackDoor& operator=(const LoopbackDoor&) = delete;

  // Starts the door in dir with the door's arguments after the host options
  // "--com1=fd:3 --console=none"; its standard output and error go to
  // logFile. False when the connection or the process cannot be made.
  bool start(const std::string& dir, const std::vector<std::string>& args, const std::string& logFile);

  // Reads until text arrives after everything an earlier wait found; false
  // when the door hangs up or timeoutMs pass first.
  bool waitFor(const std::string& text, int timeoutMs);
  // What arrived between the ends of the last two successful waits.
  const std::string& lastStretch() const { return stretch_; }
  void type(const std::string& keys);
  void hangUp();
  // The door's exit code, or -1 when it has not ended in time (it is then
  // killed).
  int waitExit(int timeoutMs);
  pid_t pid() const { return pid_; }

  std::string received;  // every byte the caller got, telnet removed

 private:
  bool readSome(int timeoutMs);
  void takeFromWire(const unsigned char* bytes, ssize_t n);

  pid_t pid_ = -1;
  int caller_ = -1;
  int exitCode_ = -1;
  size_t seen_ = 0;
  std::string stretch_;
  int telnetState_ = 0;
};

// The digits the door lit for the caller (white on red) in text.
std::string litDigits(const std::string& text);

// Plays from the version screen's pause to the end of one game, scoring
// target levels, up to the key that leaves the score table; false with the
// reason in why.
bool playGame(LoopbackDoor& door, int target, std::string& why);
