/*
 * Turns a call's process into the door program and records that it got that far. The flags must be
 * mapped before the host forks, so that a 1 written by execDoor() in the call's process is seen by
 * doorStarted() in the host. Code after execv() runs only when the directory change or the exec
 * failed.
 */
#include "gamehost/door_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "gamehost/caller_name.h"
#include "gamehost/host_log.h"

namespace {

volatile uint8_t* startedFlags = nullptr;  // one per node, from 1

void redirectToNull(int fd) {
  int null = open("/dev/null", O_RDWR);
  if (null < 0) return;
  dup2(null, fd);
  // If fd was closed, open() may return that very number, and closing it would undo the
  // redirection.
  if (null != fd) close(null);
}

void keepOpenAcrossExec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
}

void defaultSignals() {
  // An ignored signal stays ignored across exec, so without this the door would inherit that
  // setting.
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) ::signal(signal, SIG_DFL);
}

}  // namespace

void shareDoorStartedFlags(int nodes) {
  // Nodes count from 1, so slot 0 is spare and 4 nodes need 5 bytes; the mapping starts as zeros.
  void* flags = mmap(nullptr, static_cast<size_t>(nodes) + 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (flags != MAP_FAILED) startedFlags = static_cast<volatile uint8_t*>(flags);
}

void clearDoorStarted(int node) {
  if (startedFlags) startedFlags[node] = 0;
}

bool doorStarted(int node) { return !startedFlags || startedFlags[node]; }

void execDoor(const DoorCommand& command, int socket) {
  if (startedFlags && command.node > 0) startedFlags[command.node] = 1;
  redirectToNull(STDIN_FILENO);
  redirectToNull(STDOUT_FILENO);
  if (command.logFd != STDERR_FILENO) dup2(command.logFd, STDERR_FILENO);
  keepOpenAcrossExec(socket);
  defaultSignals();
  std::string charset = command.charset == CallerCharset::Utf8 ? "--charset=utf8" : "--charset=cp437";
  std::vector<std::string> args{command.door, "--console=none", charset, command.configPath};
  if (command.rlogin) args.insert(args.end() - 1, "--rlogin");
  else if (!command.telnet) args.insert(args.end() - 1, "--telnet=off");
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here on.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (chdir(command.gameDir.c_str()) == 0) execv(command.door.c_str(), argv.data());
  hostLog("cannot start the door " + command.door + ": " + std::strerror(errno));
  sendToCaller(socket, "\r\nSorry, the game could not be started.\r\n");
  _exit(127);
}
