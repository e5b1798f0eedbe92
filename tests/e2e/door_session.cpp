#include "door_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <libtelnet.h>

#include "support/door_process.h"

namespace {

const telnet_telopt_t kClientOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

void onTelnetEvent(telnet_t*, telnet_event_t* event, void* user) {
  auto* session = static_cast<DoorSession*>(user);
  if (event->type == TELNET_EV_DATA) session->callerData(event->data.buffer, event->data.size);
  if (event->type == TELNET_EV_SEND) session->callerSend(event->data.buffer, event->data.size);
}

void writeFile(const std::string& path, const std::string& content) {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) mkdir(path.substr(0, slash).c_str(), 0755);
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

DoorSession::DoorSession(const std::map<std::string, std::string>& files, const std::vector<std::string>& args,
                         int inheritFd) {
  // A caller on UTF-8 uses a plain VT-style terminal; otherwise a BBS terminal.
  bool plainTerminal = false;
  for (const std::string& arg : args) plainTerminal = plainTerminal || arg == "--charset=utf8";
  if (!plainTerminal) caller.homeOnClear();
  char templ[] = "/tmp/parrotone-e2e-XXXXXX";
  dir = mkdtemp(templ);
  for (const auto& [name, content] : files) writeFile(dir + "/" + name, content);

  ptyMaster_ = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(ptyMaster_);
  unlockpt(ptyMaster_);
  std::string slaveName = ptsname(ptyMaster_);
  winsize size{25, 80, 0, 0};
  ioctl(ptyMaster_, TIOCSWINSZ, &size);
  fcntl(ptyMaster_, F_SETFD, FD_CLOEXEC);

  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    int slave = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    if (inheritFd >= 0) fcntl(inheritFd, F_SETFD, 0);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm", 1);
    execDoor(args);
  }
}

DoorSession::~DoorSession() {
  if (pid_ > 0 && exitCode_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (telnet_) telnet_free(telnet_);
  if (socket_ >= 0) close(socket_);
  if (ptyMaster_ >= 0) close(ptyMaster_);
  std::system(("rm -rf '" + dir + "'").c_str());
}

bool DoorSession::connectCaller(int port, bool telnet) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    int fd = connectLoopback(port);
    if (fd >= 0) {
      attachCaller(fd, telnet);
      return true;
    }
    pumpOnce(50);  // keep the door's screen moving while it starts
  }
  return false;
}

void DoorSession::attachCaller(int fd, bool telnet) {
  socket_ = fd;
  callerConnected = true;
  if (telnet) telnet_ = telnet_init(kClientOptions, onTelnetEvent, 0, this);
  caller.onAnswer([this](const char* bytes, size_t n) { type(std::string(bytes, n)); });
}

void DoorSession::callerData(const char* bytes, size_t n) {
  callerBytes.append(bytes, n);
  for (size_t i = 0; i < n; ++i) {
    caller.feed(bytes + i, 1);
    if (afterCallerByte) afterCallerByte();
  }
}

void DoorSession::callerSend(const char* bytes, size_t n) {
  if (socket_ >= 0) (void)!::send(socket_, bytes, n, MSG_NOSIGNAL);
}

void DoorSession::type(const std::string& keys) {
  if (telnet_)
    telnet_send(telnet_, keys.data(), keys.size());
  else
    callerSend(keys.data(), keys.size());
}

void DoorSession::hangUp() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  callerConnected = false;
}

bool DoorSession::pumpOnce(int timeoutMs) {
  pollfd fds[2] = {{ptyMaster_, POLLIN, 0}, {socket_, POLLIN, 0}};
  int n = poll(fds, socket_ >= 0 ? 2 : 1, timeoutMs);
  if (n <= 0) return false;
  bool moved = false;
  char buf[4096];
  if (fds[0].revents) {
    ssize_t r = read(ptyMaster_, buf, sizeof buf);
    if (r > 0) {
      local.feed(buf, static_cast<size_t>(r));
      moved = true;
    }
  }
  if (socket_ >= 0 && fds[1].revents) {
    ssize_t r = read(socket_, buf, sizeof buf);
    if (r > 0) {
      if (telnet_)
        telnet_recv(telnet_, buf, static_cast<size_t>(r));
      else
        callerData(buf, static_cast<size_t>(r));
      moved = true;
    } else {
      hangUp();
    }
  }
  return moved;
}

bool DoorSession::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  int64_t end = nowMs() + timeoutMs;
  while (!done()) {
    int64_t left = end - nowMs();
    if (left <= 0) return false;
    if (!pumpOnce(static_cast<int>(std::min<int64_t>(left, 20))) && exitCode_ < 0) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
  }
  return true;
}

void DoorSession::settle(int quietMs, int timeoutMs) {
  int64_t end = nowMs() + timeoutMs;
  int64_t lastMove = nowMs();
  while (nowMs() < end && nowMs() - lastMove < quietMs)
    if (pumpOnce(10)) lastMove = nowMs();
}

int DoorSession::waitExit(int timeoutMs) {
  pumpUntil(
      [this] {
        if (exitCode_ >= 0) return true;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return exitCode_ >= 0;
      },
      timeoutMs);
  settle(100, 1000);
  return exitCode_;
}
