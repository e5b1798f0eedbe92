/*
 * Runs ssh as a child process on a pty and plays the person at its keyboard. start() forks it;
 * after that its output leaves the pty only while waitFor() or waitExit() runs, both through
 * read(). The end of the pty (pty_ = -1) and of the child (pid_ = -1) are noticed separately, in
 * either order.
 */
#include "e2e/ssh_client.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "e2e/game_host_process.h"

SshClient::~SshClient() {
  kill();
  if (pty_ >= 0) close(pty_);
}

bool SshClient::start(int port, const Options& options) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_ = forkpty(&pty_, nullptr, nullptr, &size);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // Raw, as ssh makes it itself when it asks for a pty: keys go out as
    // they are typed.
    termios mode{};
    tcgetattr(STDIN_FILENO, &mode);
    cfmakeraw(&mode);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    setenv("TERM", options.term.c_str(), 1);
    std::vector<std::string> args{"ssh", options.requestPty ? "-t" : "-T", "-p", std::to_string(port), "-l",
                                  options.user, "-o", "StrictHostKeyChecking=no", "-o",
                                  "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR", "-o", "BatchMode=yes",
                                  "127.0.0.1"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp("ssh", argv.data());
    // The parent's start() returns true regardless, so an ssh that cannot be run shows up as 127
    // from waitExit(). _exit() skips the exit handlers copied from the test process.
    _exit(127);
  }
  return true;
}

bool SshClient::read(int waitMs) {
  if (pty_ < 0) return false;
  pollfd p{pty_, POLLIN, 0};
  // A timeout also returns true: the callers keep their own deadlines.
  if (poll(&p, 1, waitMs) <= 0) return true;
  char bytes[4096];
  const ssize_t n = ::read(pty_, bytes, sizeof bytes);
  if (n <= 0) {  // EIO once ssh has ended
    close(pty_);
    pty_ = -1;
    return false;
  }
  received.append(bytes, static_cast<size_t>(n));
  return true;
}

bool SshClient::waitFor(const std::string& text, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const size_t at = received.find(text, seen_);
    if (at != std::string::npos) {
      stretch_ = received.substr(seen_, at + text.size() - seen_);
      seen_ = at + text.size();
      return true;
    }
    if (Clock::now() >= deadline || !read(msUntil(deadline))) return false;
  }
}

void SshClient::type(const std::string& keys) {
  if (pty_ >= 0) (void)!write(pty_, keys.data(), keys.size());
}

int SshClient::waitExit(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pid_ > 0) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    if (Clock::now() >= deadline) return -1;
    // Reading on keeps ssh from blocking on a full pty. Once the pty is closed read() returns at
    // once, and the empty poll() sleeps 10 ms so the loop does not spin until the child is reaped.
    if (!read(std::min(msUntil(deadline), 50))) poll(nullptr, 0, 10);
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void SshClient::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
  pid_ = -1;
}
