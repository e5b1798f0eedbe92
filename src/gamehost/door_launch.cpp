#include "gamehost/door_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "gamehost/caller_name.h"
#include "gamehost/host_log.h"

namespace {

void redirectToNull(int fd) {
  int null = open("/dev/null", O_RDWR);
  if (null < 0) return;
  dup2(null, fd);
  if (null != fd) close(null);
}

void keepOpenAcrossExec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
}

void defaultSignals() {
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) ::signal(signal, SIG_DFL);
}

}  // namespace

void execDoor(const DoorCommand& command, int socket) {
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
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (chdir(command.gameDir.c_str()) == 0) execv(command.door.c_str(), argv.data());
  hostLog("cannot start the door " + command.door + ": " + std::strerror(errno));
  sendToCaller(socket, "\r\nSorry, the game could not be started.\r\n");
  _exit(127);
}
