#pragma once
// For the benchmarks: the built door started with its COM1 listening on
// loopback and a telnet caller connected to it, the door's output kept as a
// byte stream, and the door's CPU time and memory read from /proc.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <libtelnet.h>

#include "support/door_process.h"
#include "support/dos_text.h"

namespace bench {

inline int64_t nowNs() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

class Door {
 public:
  Door() {
    char templ[] = "/tmp/parrotone-bench-XXXXXX";
    dir_ = mkdtemp(templ);
    mkdir((dir_ + "/NODE1").c_str(), 0755);
    std::ofstream(dir_ + "/door.cfg") << DoorConfig{.bbsName = "Bench BBS"}.text();
    std::ofstream(dir_ + "/NODE1/DOOR.SYS") << DoorSys{.comPort = "COM1:", .baudRate = "115200",
                                                       .userName = "Bench Caller", .location = "Here", .phone = "1",
                                                       .minutesLeft = "600", .alias = "Bench"}
                                                   .text();
    int port = freeLoopbackPort();
    pid_ = fork();
    if (pid_ == 0) {
      redirectStdio("/dev/null");
      if (chdir(dir_.c_str()) != 0) _exit(126);
      execDoor({"--com1=listen:" + std::to_string(port), "--console=none", "door.cfg"});
    }
    for (int attempt = 0; attempt < 400 && socket_ < 0; ++attempt)
      if ((socket_ = connectLoopback(port)) < 0) usleep(10000);
    if (socket_ < 0) {
      std::fprintf(stderr, "cannot reach the door at %s\n", PARROTONE_BINARY);
      std::exit(1);
    }
    static const telnet_telopt_t options[] = {{TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
                                              {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                              {-1, 0, 0}};
    telnet_ = telnet_init(options, onEvent, 0, this);
  }
  ~Door() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    telnet_free(telnet_);
    close(socket_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string received;  // everything the caller got, telnet removed
  int64_t firstByteAfterNs = 0;  // when the first byte after the last send() arrived

  void send(const std::string& keys) {
    firstByteAfterNs = 0;
    sent_ = nowNs();
    telnet_send(telnet_, keys.data(), keys.size());
  }
  int64_t sentAtNs() const { return sent_; }

  // Reads what the door sends for up to timeoutMs; false when nothing came.
  bool pump(int timeoutMs) {
    pollfd p{socket_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[65536];
    ssize_t n = read(socket_, buf, sizeof buf);
    if (n <= 0) return false;
    if (firstByteAfterNs == 0) firstByteAfterNs = nowNs();
    telnet_recv(telnet_, buf, static_cast<size_t>(n));
    return true;
  }
  bool waitFor(const std::string& text, size_t from = 0, int timeoutMs = 20000) {
    int64_t end = nowNs() + int64_t{timeoutMs} * 1'000'000;
    while (received.find(text, from) == std::string::npos) {
      if (nowNs() > end) return false;
      pump(10);
    }
    return true;
  }
  // Writes raw bytes (no telnet) without blocking; returns how many went.
  size_t writeSome(const char* bytes, size_t n) {
    ssize_t w = ::send(socket_, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    return w > 0 ? static_cast<size_t>(w) : 0;
  }

  // CPU seconds the door has run so far, as the scheduler counts them
  // exactly (/proc/PID/schedstat), not sampled at clock ticks.
  double cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/schedstat");
    double runNs = 0;
    stat >> runNs;
    return runNs / 1e9;
  }
  // Resident memory of the door in kB.
  long residentKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }

 private:
  static void onEvent(telnet_t*, telnet_event_t* event, void* user) {
    auto* door = static_cast<Door*>(user);
    if (event->type == TELNET_EV_DATA) door->received.append(event->data.buffer, event->data.size);
    if (event->type == TELNET_EV_SEND) ::send(door->socket_, event->data.buffer, event->data.size, MSG_NOSIGNAL);
  }
  std::string dir_;
  pid_t pid_ = -1;
  int socket_ = -1;
  telnet_t* telnet_ = nullptr;
  int64_t sent_ = 0;
};

// The menu is drawn character by character; its last is the "(" of row 16.
constexpr const char* kMenuDrawn = "\x1b[16;30H(";

// From the door's first screen to the options menu.
inline bool toMenu(Door& door) {
  if (!door.waitFor("Harbor Softlabs")) return false;
  door.send("\r");
  return door.waitFor(kMenuDrawn);
}

}  // namespace bench
