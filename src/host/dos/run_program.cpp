#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"
#include "host/dos/process.h"
#include "host/dos/signals.h"
#include "host/pc/backend.h"
#include "host/pc/program_waits.h"

namespace {

constexpr int kMaxArguments = Str255::kCapacity / 2 + 1;
// How often a running program's end-early test is asked, and how long a
// program that was hung up on has to end before it is killed.
constexpr int kWatchStepMs = 100;
constexpr int kHangUpGraceMs = 500;

// The command tail cut into blank-separated words, in place.
struct Arguments {
  char words[Str255::kCapacity + 1];
  char* argv[kMaxArguments + 2];
};

void splitTail(std::string& program, const Str255& tail, Arguments& out) {
  int count = 0;
  out.argv[count++] = program.data();
  bool inWord = false;
  for (int i = 0; i < tail.length(); ++i) {
    char c = tail[i];
    bool blank = c == ' ' || c == '\t' || c == '\0';
    out.words[i] = blank ? '\0' : c;
    if (!blank && !inWord) out.argv[count++] = &out.words[i];
    inWord = !blank;
  }
  out.words[tail.length()] = '\0';
  out.argv[count] = nullptr;
}

// Moves a descriptor above the standard ones, close-on-exec, so that
// setting up the child's 0-2 cannot overwrite it.
int aboveStandardDescriptors(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// What the child gets as its standard input and output: the sysop's
// terminal, never the caller's line; without a terminal, nothing.
int openChildTerminal() {
  int fd = -1;
  if (backend().consoleIsTerminal()) fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  return aboveStandardDescriptors(fd);
}

// In the child: only async-signal-safe calls from here on.
[[noreturn]] void startChild(const char* program, char* const argv[], int terminalFd, int reportFd) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) dup2(terminalFd, fd);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(program, argv);
  int err = errno;
  ssize_t ignored = write(reportFd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

int execError(const std::string& program, int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return dosOpenError(program, err);
    case E2BIG:
    case ENOMEM:
      return dos_error::kNotEnoughMemory;
    default:
      return dos_error::kAccessDenied;
  }
}

// Whether the child has ended (and is reaped).
bool childEnded(pid_t child) {
  int status;
  pid_t reaped;
  do reaped = waitpid(child, &status, WNOHANG);
  while (reaped < 0 && errno == EINTR);
  return reaped != 0;
}

void awaitEnd(pid_t child) {
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Waits up to ms for the child's end, or for a signal: on its pidfd when
// there is one, else simply for the time.
void waitForEnd(int pidFd, int ms) {
  if (pidFd >= 0) {
    pollfd p{pidFd, POLLIN, 0};
    poll(&p, 1, ms);
  } else {
    timespec step{0, ms * 1'000'000L};
    nanosleep(&step, nullptr);
  }
}

// Asks endEarly with the termination signals held back, so that one coming
// meanwhile is only noted and cannot end the door while the child runs.
bool askEndEarly(bool (*endEarly)()) {
  sigset_t endings, previous;
  sigemptyset(&endings);
  for (int sig : {SIGHUP, SIGTERM, SIGPIPE, SIGINT, SIGQUIT}) sigaddset(&endings, sig);
  sigprocmask(SIG_BLOCK, &endings, &previous);
  programWorked();  // a test now and then is no idle polling
  const bool end = endEarly();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return end;
}

// The process group in the terminal's foreground, when the door had the
// foreground and a program the child started has taken it; else 0.
pid_t foregroundJob(int terminalFd, pid_t foregroundBefore) {
  if (foregroundBefore != getpgrp()) return 0;
  const pid_t now = tcgetpgrp(terminalFd);
  return now > 0 && now != foregroundBefore ? now : 0;
}

void signalChild(pid_t child, pid_t job, int sig) {
  kill(child, sig);
  if (job > 0) kill(-job, sig);
}

// Hangs up on the child and on the job in the terminal's foreground, as a
// terminal's hang-up does, and kills what lingers.
void hangUpOn(pid_t child, int pidFd, pid_t job) {
  signalChild(child, job, SIGHUP);
  for (int waited = 0; waited < kHangUpGraceMs; waited += kWatchStepMs / 5) {
    if (childEnded(child) && (job <= 0 || kill(-job, 0) != 0)) return;
    waitForEnd(pidFd, kWatchStepMs / 5);
  }
  signalChild(child, job, SIGKILL);
  awaitEnd(child);
}

// Waits for the child's end, hanging up on it when endEarly says so or a
// termination signal is noted.
void watchChild(pid_t child, bool (*endEarly)(), int terminalFd, pid_t foregroundBefore) {
  // By its system call: glibc's own declaration lacks C linkage in C++.
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  while (!childEnded(child)) {
    if (signalPending() || askEndEarly(endEarly) || signalPending()) {
      hangUpOn(child, pidFd, foregroundJob(terminalFd, foregroundBefore));
      break;
    }
    waitForEnd(pidFd, kWatchStepMs);
  }
  if (pidFd >= 0) close(pidFd);
}

// Waits for the child; 0 when it ran, else the DOS error of its exec.
int awaitChild(pid_t child, const std::string& program, int reportFd, bool (*endEarly)(), int terminalFd,
               pid_t foregroundBefore) {
  int err = 0;
  ssize_t count;
  do count = read(reportFd, &err, sizeof err);
  while (count < 0 && errno == EINTR);
  if (endEarly && count != sizeof err)
    watchChild(child, endEarly, terminalFd, foregroundBefore);
  else
    awaitEnd(child);
  return count == sizeof err ? execError(program, err) : 0;
}

// A shell with job control takes the terminal's foreground for itself; one
// that was hung up on may not give it back. The door takes it again, with
// SIGTTOU held so that asking from the background does not stop it.
void takeForeground(int terminalFd, pid_t foregroundBefore) {
  if (foregroundBefore != getpgrp() || tcgetpgrp(terminalFd) == foregroundBefore) return;
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(terminalFd, foregroundBefore);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

int runProgram(const Str255& path, const Str255& commandTail, bool (*endEarly)()) {
  std::string program = hostPath(path);
  if (program.empty()) return dos_error::kFileNotFound;
  static Arguments arguments;
  splitTail(program, commandTail, arguments);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return dos_error::kTooManyOpenFiles;
  report[0] = aboveStandardDescriptors(report[0]);
  report[1] = aboveStandardDescriptors(report[1]);
  int terminalFd = openChildTerminal();
  if (report[0] < 0 || report[1] < 0 || terminalFd < 0) {
    for (int fd : {report[0], report[1], terminalFd})
      if (fd >= 0) close(fd);
    return dos_error::kTooManyOpenFiles;
  }

  // As a shell runs a command: the terminal's interrupt keys are the child's.
  struct sigaction ignore {}, oldInterrupt, oldQuit;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  programWaits();  // the caller sees what was written before the child runs
  backend().suspendConsole();
  const pid_t foregroundBefore = tcgetpgrp(terminalFd);

  int result;
  pid_t child = fork();
  if (child == 0) startChild(program.c_str(), arguments.argv, terminalFd, report[1]);
  close(report[1]);
  if (child < 0) {
    result = dos_error::kNotEnoughMemory;
  } else {
    result = awaitChild(child, program, report[0], endEarly, terminalFd, foregroundBefore);
  }

  takeForeground(terminalFd, foregroundBefore);
  backend().resumeConsole();
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  close(report[0]);
  close(terminalFd);
  return result;
}
