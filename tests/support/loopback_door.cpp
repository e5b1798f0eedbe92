#include "support/loopback_door.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/door_process.h"

namespace {

constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

// In the child: the standard streams, the line as descriptor 3, then the door.
[[noreturn]] void startInChild(const std::string& dir, const std::vector<std::string>& args, const std::string& log,
                               int line, const std::string& terminal) {
  if (line != 3) {
    dup2(line, 3);
    close(line);
  }
  fcntl(3, F_SETFD, 0);
  if (terminal.empty()) {
    redirectStdio(log);
  } else {
    setsid();
    int slave = open(terminal.c_str(), O_RDWR);  // becomes the controlling terminal
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    setenv("TERM", "xterm", 1);
  }
  if (chdir(dir.c_str()) != 0) _exit(126);
  std::vector<std::string> argv{"--com1=fd:3"};
  if (terminal.empty()) argv.push_back("--console=none");
  argv.insert(argv.end(), args.begin(), args.end());
  execDoor(argv);
}

}  // namespace

LoopbackDoor::~LoopbackDoor() {
  if (pid_ > 0 && exitCode_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (caller_ >= 0) close(caller_);
  if (terminal_ >= 0) close(terminal_);
}

bool LoopbackDoor::start(const std::string& dir, const std::vector<std::string>& args, const std::string& logFile,
                         bool withTerminal) {
  int line = -1;
  if (!loopbackPair(line, caller_)) return false;
  std::string slave;
  if (withTerminal) {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) return false;
    fcntl(terminal_, F_SETFL, O_NONBLOCK);
    slave = ptsname(terminal_);
    winsize size{25, 80, 0, 0};
    ioctl(terminal_, TIOCSWINSZ, &size);
    tcgetattr(terminal_, &terminalAtStart_);
  }
  pid_ = fork();
  if (pid_ == 0) startInChild(dir, args, logFile, line, slave);
  close(line);
  return pid_ > 0;
}

termios LoopbackDoor::terminalMode() const {
  termios mode{};
  if (terminal_ >= 0) tcgetattr(terminal_, &mode);
  return mode;
}

// What the door draws on the sysop's terminal is read and dropped, so that
// drawing never holds the door back.
void LoopbackDoor::drainTerminal() {
  if (terminal_ < 0) return;
  char buffer[4096];
  while (read(terminal_, buffer, sizeof buffer) > 0) {
  }
}

// Telnet commands are dropped: IAC IAC is a data byte, IAC with a verb
// takes one option byte, a subnegotiation runs to IAC SE.
void LoopbackDoor::takeFromWire(const unsigned char* bytes, ssize_t n) {
  enum { kData, kCommand, kOption, kSub, kSubIac };
  for (ssize_t i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    switch (telnetState_) {
      case kData:
        if (b == kIac)
          telnetState_ = kCommand;
        else
          received.push_back(static_cast<char>(b));
        break;
      case kCommand:
        if (b == kIac) received.push_back(static_cast<char>(b));
        telnetState_ = b == kSb ? kSub : (b >= kWill && b <= kDont) ? kOption : kData;
        break;
      case kOption:
        telnetState_ = kData;
        break;
      case kSub:
        if (b == kIac) telnetState_ = kSubIac;
        break;
      case kSubIac:
        telnetState_ = b == kSe ? kData : kSub;
        break;
    }
  }
}

bool LoopbackDoor::readSome(int timeoutMs) {
  if (caller_ < 0) return false;
  pollfd p[2] = {{caller_, POLLIN, 0}, {terminal_, POLLIN, 0}};
  const int ready = poll(p, terminal_ >= 0 ? 2 : 1, timeoutMs);
  drainTerminal();
  if (ready <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return true;
  unsigned char buffer[4096];
  const ssize_t n = read(caller_, buffer, sizeof buffer);
  if (n <= 0) return false;
  takeFromWire(buffer, n);
  return true;
}

bool LoopbackDoor::waitFor(const std::string& text, int timeoutMs) {
  const int64_t end = nowMs() + timeoutMs;
  for (;;) {
    const size_t at = received.find(text, seen_);
    if (at != std::string::npos) {
      const size_t after = at + text.size();
      stretch_ = received.substr(seen_, after - seen_);
      seen_ = after;
      return true;
    }
    const int64_t left = end - nowMs();
    if (left <= 0 || !readSome(static_cast<int>(std::min<int64_t>(left, 100)))) return false;
  }
}

void LoopbackDoor::readWaiting() {
  size_t before;
  do before = received.size();
  while (readSome(0) && received.size() > before);
}

void LoopbackDoor::type(const std::string& keys) {
  if (caller_ >= 0) (void)!send(caller_, keys.data(), keys.size(), MSG_NOSIGNAL);
}

void LoopbackDoor::hangUp() {
  if (caller_ >= 0) close(caller_);
  caller_ = -1;
}

int LoopbackDoor::waitExit(int timeoutMs) {
  const int64_t end = nowMs() + timeoutMs;
  while (exitCode_ < 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (nowMs() >= end) return -1;
    if (!readSome(20)) usleep(20 * 1000);  // the caller keeps reading, so the door is never held back
  }
  return exitCode_;
}
