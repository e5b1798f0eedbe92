#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"
#include "host/dos/process.h"
#include "host/pc/backend.h"

namespace {

constexpr int kMaxArguments = Str255::kCapacity / 2 + 1;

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

// Waits for the child; 0 when it ran, else the DOS error of its exec.
int awaitChild(pid_t child, const std::string& program, int reportFd) {
  int err = 0;
  ssize_t count;
  do count = read(reportFd, &err, sizeof err);
  while (count < 0 && errno == EINTR);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return count == sizeof err ? execError(program, err) : 0;
}

}  // namespace

int runProgram(const Str255& path, const Str255& commandTail) {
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
  backend().suspendConsole();

  int result;
  pid_t child = fork();
  if (child == 0) startChild(program.c_str(), arguments.argv, terminalFd, report[1]);
  close(report[1]);
  if (child < 0) {
    result = dos_error::kNotEnoughMemory;
  } else {
    result = awaitChild(child, program, report[0]);
  }

  backend().resumeConsole();
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  close(report[0]);
  close(terminalFd);
  return result;
}
