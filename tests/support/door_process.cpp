/*
 * Makes loopback sockets for the tests, and starts, watches and ends a child process. The child
 * side redirects its standard streams and then execs the door; the parent passes the pid to
 * watch() and calls reap() from its poll loop. Once the child is reaped, its wait status is kept
 * and the pid is not used again.
 */
#include "support/door_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
sockaddr_in loopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}
}  // namespace

int freeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 makes the kernel choose an unused port, and getsockname() reads back which one. Nothing
  // reserves the number after the close.
  sockaddr_in address = loopbackAddress(0);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

bool loopbackPair(int& accepted, int& caller) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopbackAddress(0);
  socklen_t length = sizeof address;
  bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  caller = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  // The kernel completes the connection through the listen backlog, so connect() returns before
  // accept4() is called and one thread can make both ends.
  ok = ok && caller >= 0 && connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  accepted = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (listener >= 0) close(listener);
  return accepted >= 0;
}

int connectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopbackAddress(port);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

ChildEnd::~ChildEnd() {
  if (fd_ >= 0) close(fd_);
}

void ChildEnd::watch(pid_t pid) {
  pid_ = pid;
#ifdef SYS_pidfd_open
  fd_ = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
#endif
}

int ChildEnd::pollTimeout(int64_t leftMs) const {
  constexpr int64_t kLookMs = 10;
  // Without a pidfd, 500 ms left gives a wait of 10; with one, the full 500. The clamp turns a
  // negative remainder into 0, because poll() takes a negative timeout as no limit.
  const int64_t wait = ended_ || fd_ >= 0 ? leftMs : std::min(leftMs, kLookMs);
  return static_cast<int>(std::clamp<int64_t>(wait, 0, 1 << 30));
}

bool ChildEnd::reap() {
  // waitpid() returns 0 while the child still runs, so only its own pid counts as an end.
  if (!ended_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return ended_;
}

void ChildEnd::kill() {
  // A reaped pid may already belong to another process, and kill(-1) would signal every process it
  // may reach.
  if (ended_ || pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  if (waitpid(pid_, &status_, 0) == pid_) ended_ = true;
}

void redirectStdio(const std::string& logFile) {
  int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  dup2(out, 1);
  dup2(out, 2);
}

void execDoor(const std::vector<std::string>& args) {
  std::vector<std::string> argv{PARROTONE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  // The pointers refer into argv's strings, so they are collected only after argv has stopped
  // growing; execv() needs the closing null.
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  execv(PARROTONE_BINARY, pointers.data());
  _exit(127);
}
