#pragma once
// The built door started as a BBS starts it for a caller it has accepted:
// the BBS's end of a loopback TCP connection becomes the door's COM1
// (--com1=fd:3), the other end is the caller, who drops the door's telnet
// negotiations and keeps everything else it receives.

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "support/door_process.h"

class LoopbackDoor {
 public:
  LoopbackDoor() = default;
  ~LoopbackDoor();
  LoopbackDoor(const LoopbackDoor&) = delete;
  LoopbackDoor& operator=(const LoopbackDoor&) = delete;

  // Starts the door in dir with the door's arguments after the host option
  // "--com1=fd:3". Without a terminal it also gets "--console=none" and its
  // standard output and error go to logFile; with one, a pty is its
  // controlling terminal and its standard streams: the sysop's terminal.
  // False when the connection or the process cannot be made.
  bool start(const std::string& dir, const std::vector<std::string>& args, const std::string& logFile,
             bool withTerminal = false);
  // For the next start: files the door writes may grow to at most bytes
  // (RLIMIT_FSIZE, with SIGXFSZ ignored so that a write past it fails as
  // on a full disk).
  void limitFileSize(long bytes) { fileSizeLimit_ = bytes; }
  // The sysop's terminal's mode now, and as it was before the door started.
  termios terminalMode() const;
  const termios& terminalModeAtStart() const { return terminalAtStart_; }

  // Reads until text arrives after everything an earlier wait found; false
  // when the door hangs up or timeoutMs pass first.
  bool waitFor(const std::string& text, int timeoutMs);
  // What arrived between the ends of the last two successful waits.
  const std::string& lastStretch() const { return stretch_; }
  // Takes what has arrived without waiting, so the door is never held back.
  void readWaiting();
  void type(const std::string& keys);
  // Keys typed on the sysop's terminal (a door started with one).
  void typeOnConsole(const std::string& keys);
  void hangUp();
  // Waits for the door's end, reading all the while, then takes what it
  // left on the line: its exit code, or -1 when it has not ended in time
  // (it is then killed when this goes).
  int waitExit(int timeoutMs);
  pid_t pid() const { return pid_; }

  std::string received;  // every byte the caller got, telnet removed

 private:
  // Waits up to timeoutMs for the door: bytes for its caller, output on the
  // sysop's terminal or its end, and takes what came; false when nothing
  // did.
  bool waitForDoor(int64_t timeoutMs);
  bool callerOpen() const;
  void readCaller();
  void takeFromWire(const unsigned char* bytes, ssize_t n);
  void drainTerminal();

  pid_t pid_ = -1;
  int caller_ = -1;
  int terminal_ = -1;  // the pty's master side
  termios terminalAtStart_{};
  ChildEnd end_;
  int exitCode_ = -1;
  bool callerEnded_ = false;     // the door closed the connection
  bool terminalClosed_ = false;  // the door let go of its terminal
  size_t seen_ = 0;
  std::string stretch_;
  int telnetState_ = 0;
  long fileSizeLimit_ = -1;
};
