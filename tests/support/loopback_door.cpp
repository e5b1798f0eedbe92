/*
 * Runs the door as a child with its line on a loopback socket, while the test acts as the caller
 * and, if asked, as the sysop's terminal. Waiting for text or for the exit goes through
 * waitForDoor(), which polls the caller's socket, the terminal and the child's end together, so
 * the output keeps being read. Bytes from the socket lose their Telnet commands and collect in
 * received, where seen_ marks how far earlier waits have matched. The exit code stays negative
 * until the child is reaped.
 */
#include "support/loopback_door.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/door_process.h"

namespace {

constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

// In the child: the standard streams, the line as descriptor 3, then the door.
[[noreturn]] void startInChild(const std::string& dir, const std::vector<std::string>& args, const std::string& log,
                               int line, const std::string& terminal, long fileSizeLimit) {
  if (line != 3) {
    dup2(line, 3);
    close(line);
  }
  // The socket was made close-on-exec. dup2() gives a copy without that flag, but a line that
  // already was descriptor 3 still has it, and the door would start without its line.
  fcntl(3, F_SETFD, 0);
  if (terminal.empty()) {
    redirectStdio(log);
  } else {
    // A new session has no controlling terminal, which is what lets the open below acquire one.
    setsid();
    int slave = open(terminal.c_str(), O_RDWR);  // becomes the controlling terminal
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    setenv("TERM", "xterm", 1);
  }
  // 126 and 125 tell a failed setup step apart from execDoor()'s 127 for a failed exec.
  if (chdir(dir.c_str()) != 0) _exit(126);
  if (fileSizeLimit >= 0) {
    // With the signal ignored, a write past the limit fails with EFBIG instead of killing the
    // door.
    signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
    const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
  }
  std::vector<std::string> argv{"--com1=fd:3"};
  if (terminal.empty()) argv.push_back("--console=none");
  argv.insert(argv.end(), args.begin(), args.end());
  execDoor(argv);
}

}  // namespace

LoopbackDoor::~LoopbackDoor() {
  end_.kill();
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
    // drainTerminal() reads until nothing is left, which would block forever on a blocking
    // descriptor.
    fcntl(terminal_, F_SETFL, O_NONBLOCK);
    slave = ptsname(terminal_);
    winsize size{25, 80, 0, 0};
    ioctl(terminal_, TIOCSWINSZ, &size);
    // Taken before the fork, so it holds none of the door's own changes.
    tcgetattr(terminal_, &terminalAtStart_);
  }
  pid_ = fork();
  if (pid_ == 0) startInChild(dir, args, logFile, line, slave, fileSizeLimit_);
  // If the parent kept this end open, the caller's socket would never see end of stream after the
  // door exits.
  close(line);
  end_.watch(pid_);
  return pid_ > 0;
}

termios LoopbackDoor::terminalMode() const {
  termios mode{};
  if (terminal_ >= 0) tcgetattr(terminal_, &mode);
  return mode;
}

// What the door draws on the sysop's terminal is read and dropped, so that
// drawing never holds the door back. Once the door has closed its side the
// terminal is not watched any more.
void LoopbackDoor::drainTerminal() {
  char buffer[4096];
  ssize_t n;
  while ((n = read(terminal_, buffer, sizeof buffer)) > 0) {
  }
  // Linux reports EIO here once the other side is closed. Polling on would then return at once
  // every time, so the terminal is left out from now on.
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) terminalClosed_ = true;
}

// Telnet commands are dropped: IAC IAC is a data byte, IAC with a verb
// takes one option byte, a subnegotiation runs to IAC SE.
void LoopbackDoor::takeFromWire(const unsigned char* bytes, ssize_t n) {
  enum { kData, kCommand, kOption, kSub, kSubIac };
  for (ssize_t i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    // The state outlives the call, so a command split between two reads is still dropped. The
    // bytes 255 251 1 65 leave only "A".
    switch (telnetState_) {
      case kData:
        if (b == kIac)
          telnetState_ = kCommand;
        else
          received.push_back(static_cast<char>(b));
        break;
      case kCommand:
        if (b == kIac) received.push_back(static_cast<char>(b));
        // Verbs 251 to 254 have an option byte to skip; other commands end here.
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

bool LoopbackDoor::callerOpen() const { return caller_ >= 0 && !callerEnded_; }

void LoopbackDoor::readCaller() {
  unsigned char buffer[4096];
  const ssize_t n = read(caller_, buffer, sizeof buffer);
  if (n > 0)
    takeFromWire(buffer, n);
  else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
    callerEnded_ = true;
}

bool LoopbackDoor::waitForDoor(int64_t timeoutMs) {
  pollfd p[3];
  nfds_t count = 0;
  pollfd* caller = nullptr;
  pollfd* terminal = nullptr;
  // Sources that are closed are left out, and a null pointer marks them below. Any event counts,
  // since a hang-up also has to be read to be noticed.
  if (callerOpen()) caller = &(p[count++] = {caller_, POLLIN, 0});
  if (terminal_ >= 0 && !terminalClosed_) terminal = &(p[count++] = {terminal_, POLLIN, 0});
  if (end_.fd() >= 0) p[count++] = {end_.fd(), POLLIN, 0};
  if (count == 0 && end_.ended()) return false;  // nothing more can come
  // With no descriptors left but the child still running, this is a plain sleep until the next
  // reap().
  const int ready = poll(p, count, end_.pollTimeout(timeoutMs));
  if (ready > 0 && terminal && terminal->revents) drainTerminal();
  if (ready > 0 && caller && caller->revents) readCaller();
  // Asked even after a timeout, because without a pidfd nothing signals the end. A child killed by
  // signal 9 gives 137.
  if (!end_.ended() && end_.reap()) {
    const int status = end_.status();
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return ready > 0;
}

bool LoopbackDoor::waitFor(const std::string& text, int timeoutMs) {
  const int64_t end = nowMs() + timeoutMs;
  for (;;) {
    // Each match moves seen_ past itself, so waiting twice for the same text needs it to arrive
    // twice. If "abcde" has come, waiting for "bc" sets stretch_ to "abc" and seen_ to 3. The
    // search precedes the time check, so bytes from the last poll still count.
    const size_t at = received.find(text, seen_);
    if (at != std::string::npos) {
      const size_t after = at + text.size();
      stretch_ = received.substr(seen_, after - seen_);
      seen_ = after;
      return true;
    }
    const int64_t left = end - nowMs();
    if (left <= 0 || !callerOpen()) return false;
    waitForDoor(left);
  }
}

void LoopbackDoor::readWaiting() {
  while (waitForDoor(0)) {
  }
}

void LoopbackDoor::type(const std::string& keys) {
  // MSG_NOSIGNAL makes a send to a closed door fail instead of ending the test with SIGPIPE.
  if (caller_ >= 0) (void)!send(caller_, keys.data(), keys.size(), MSG_NOSIGNAL);
}

void LoopbackDoor::typeOnConsole(const std::string& keys) {
  if (terminal_ >= 0) (void)!write(terminal_, keys.data(), keys.size());
}

void LoopbackDoor::hangUp() {
  if (caller_ >= 0) close(caller_);
  // Keeps the destructor from closing the number again and takes the caller out of later polls.
  caller_ = -1;
}

int LoopbackDoor::waitExit(int timeoutMs) {
  const int64_t end = nowMs() + timeoutMs;
  while (exitCode_ < 0) {
    const int64_t left = end - nowMs();
    if (left <= 0) return -1;
    waitForDoor(left);  // the caller keeps reading, so the door is never held back
  }
  // The last bytes can still be in the socket when the exit is noticed, so they are collected
  // before returning.
  readWaiting();  // what the door sent before it ended
  return exitCode_;
}
