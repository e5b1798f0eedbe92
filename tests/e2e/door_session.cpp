/*
 * Runs the door in a fresh temporary directory with a pty as its terminal, and plays both the
 * sysop's screen and a caller on a descriptor. pumpOnce() does the reading: pty bytes go to the
 * local screen, caller bytes to callerData(), directly or through libtelnet, whose events come
 * back by way of onTelnetEvent(). Nothing is received between calls, so a test has to keep pumping
 * through pumpUntil(), waitExit() or connectCaller() to see the door's output or its end.
 */
#include "door_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <libtelnet.h>

#include "support/door_process.h"

namespace {

// Each row is an option, whether this side offers it, and whether the door may. The door may echo
// but the caller won't; -1 ends the table.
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
  // Makes one level only: "NODE1/DOOR.SYS" gets its NODE1. For a plain "door.cfg" the directory is
  // already there and the failed mkdir does no harm.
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
  // Keeps the master out of the door, which gets only the slave side.
  fcntl(ptyMaster_, F_SETFD, FD_CLOEXEC);

  const pid_t pid = fork();
  if (pid == 0) {
    // A new session has no controlling terminal, which is what lets the open below acquire one.
    setsid();
    int slave = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    // Clears close-on-exec so that the descriptor survives into the door.
    if (inheritFd >= 0) fcntl(inheritFd, F_SETFD, 0);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm", 1);
    execDoor(args);
  }
  end_.watch(pid);
}

DoorSession::~DoorSession() {
  end_.kill();
  if (telnet_) telnet_free(telnet_);
  if (socket_ >= 0) close(socket_);
  if (ptyMaster_ >= 0) close(ptyMaster_);
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// The door opens its port before it first draws the sysop's screen, so a
// refused connection is tried again each time that screen moves.
bool DoorSession::connectCaller(int port, bool telnet) {
  const int64_t end = nowMs() + 20000;
  for (;;) {
    const int fd = connectLoopback(port);
    if (fd >= 0) {
      attachCaller(fd, telnet);
      return true;
    }
    const int64_t left = end - nowMs();
    // pumpOnce() sleeps until something moves, so this retries on the door's activity instead of
    // spinning; an ended door stops the attempts.
    if (left <= 0 || !pumpOnce(left) || exitCode_ >= 0) return false;
  }
}

void DoorSession::attachCaller(int fd, bool telnet) {
  socket_ = fd;
  callerConnected = true;
  if (telnet) telnet_ = telnet_init(kClientOptions, onTelnetEvent, 0, this);
  // What the emulated screen answers takes the same path as typed keys, so it is escaped when
  // telnet is on.
  caller.onAnswer([this](const char* bytes, size_t n) { type(std::string(bytes, n)); });
}

void DoorSession::callerData(const char* bytes, size_t n) {
  callerBytes.append(bytes, n);
  // Fed singly so that afterCallerByte can look at every intermediate screen; callerBytes already
  // holds the whole chunk by then.
  for (size_t i = 0; i < n; ++i) {
    caller.feed(bytes + i, 1);
    if (afterCallerByte) afterCallerByte();
  }
}

void DoorSession::callerSend(const char* bytes, size_t n) {
  if (socket_ < 0) return;
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the test.
  if (::send(socket_, bytes, n, MSG_NOSIGNAL) < 0 && errno == ENOTSOCK) (void)!write(socket_, bytes, n);  // a pty
}

void DoorSession::type(const std::string& keys) {
  if (telnet_)
    telnet_send(telnet_, keys.data(), keys.size());
  else
    callerSend(keys.data(), keys.size());
}

void DoorSession::typeLocal(const std::string& keys) { (void)!write(ptyMaster_, keys.data(), keys.size()); }

void DoorSession::hangUp() {
  if (socket_ >= 0) close(socket_);
  // With -1, pumpOnce() stops polling the line and callerSend() drops its bytes, though telnet_
  // lives on until the destructor.
  socket_ = -1;
  callerConnected = false;
}

bool DoorSession::pumpOnce(int64_t timeoutMs) {
  pollfd fds[3];
  nfds_t count = 0;
  pollfd* screen = nullptr;
  pollfd* line = nullptr;
  // Closed ends are left out, so positions in fds shift; screen and line remember where each entry
  // landed.
  if (!localClosed_) screen = &(fds[count++] = {ptyMaster_, POLLIN, 0});
  if (socket_ >= 0) line = &(fds[count++] = {socket_, POLLIN, 0});
  if (end_.fd() >= 0) fds[count++] = {end_.fd(), POLLIN, 0};
  if (count == 0 && end_.ended()) return false;  // nothing more can come
  const int ready = poll(fds, count, end_.pollTimeout(timeoutMs));
  bool moved = false;
  char buf[4096];
  if (ready > 0 && screen && screen->revents) {
    const ssize_t r = read(ptyMaster_, buf, sizeof buf);
    if (r > 0) {
      local.feed(buf, static_cast<size_t>(r));
      localBytes.append(buf, static_cast<size_t>(r));
    }
    else if (r == 0 || errno != EINTR)
      localClosed_ = true;  // the door has let go of its terminal
    moved = true;
  }
  if (ready > 0 && line && line->revents) {
    const ssize_t r = read(socket_, buf, sizeof buf);
    if (r > 0) {
      if (telnet_)
        telnet_recv(telnet_, buf, static_cast<size_t>(r));
      else
        callerData(buf, static_cast<size_t>(r));
    } else {
      hangUp();
    }
    moved = true;
  }
  // Checked even when poll reported nothing. Any death by signal is recorded as 128, whichever
  // signal it was.
  if (exitCode_ < 0 && end_.reap()) {
    const int status = end_.status();
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    moved = true;
  }
  return moved;
}

bool DoorSession::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const int64_t end = nowMs() + timeoutMs;
  while (!done()) {
    const int64_t left = end - nowMs();
    if (left <= 0) return false;
    // Gives up early only when the door has ended and both lines are closed; a caller still
    // connected keeps the wait going until the time is up.
    if (!pumpOnce(left) && end_.ended() && localClosed_ && socket_ < 0) return done();
  }
  return true;
}

int DoorSession::waitExit(int timeoutMs) {
  pumpUntil([this] { return exitCode_ >= 0; }, timeoutMs);
  // The exit can be noticed before the last output is read, so this drains until a pass moves
  // nothing.
  while (pumpOnce(0)) {  // what the door left on both screens
  }
  return exitCode_;
}
