#pragma once
// The built door started as a BBS would start it: in a fresh directory, with
// a pty as the sysop's terminal (its local screen, seen through a terminal
// emulator) and a caller on a socket who speaks telnet.

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/door_process.h"
#include "support/terminal_screen.h"

struct telnet_t;

class DoorSession {
 public:
  // Host options and door arguments, e.g. {"--com1=listen:2323", "door.cfg"}.
  DoorSession(const std::map<std::string, std::string>& files, const std::vector<std::string>& args,
              int inheritFd = -1);
  ~DoorSession();
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;

  // Connects to the door's listening port once it is open.
  bool connectCaller(int port, bool telnet);
  // The caller is on this end of a connection the door inherited or opens
  // (a socket, or a pty's master side); the session closes it.
  void attachCaller(int fd, bool telnet);

  // Moves bytes both ways until done() holds, the time is up or the door
  // has ended and left nothing more to read.
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs);
  void type(const std::string& keys);
  // Keys at the sysop's terminal, as that terminal sends them.
  void typeLocal(const std::string& keys);
  void hangUp();
  // Waits for the door's end, then takes what it left on both screens: its
  // exit code, or -1 when it has not ended in time.
  int waitExit(int timeoutMs);

  TerminalScreen caller{25, 80};  // a BBS terminal, or a plain one with --charset=utf8
  TerminalScreen local{25, 80};
  std::string callerBytes;          // what the caller received, telnet removed
  std::string localBytes;           // what the door wrote on its terminal
  bool callerConnected = false;
  std::function<void()> afterCallerByte;  // runs after each byte the caller's screen takes
  std::string dir;

  // For the telnet library's callback.
  void callerData(const char* bytes, size_t n);
  void callerSend(const char* bytes, size_t n);

 private:
  // Waits up to timeoutMs for bytes on either screen or the door's end and
  // takes them; false when nothing came.
  bool pumpOnce(int64_t timeoutMs);
  ChildEnd end_;
  int exitCode_ = -1;
  int ptyMaster_ = -1;
  bool localClosed_ = false;  // the door has let go of its terminal
  int socket_ = -1;
  telnet_t* telnet_ = nullptr;
};
