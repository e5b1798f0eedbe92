// Termination signals end a door that waits for its caller through its exit
// procedure, with exit code 0 and the sysop's terminal back in the mode it
// had. A caller who hangs up while the sysop is in the shell ends the shell
// and the door. A door that cannot start keeps its report off the caller's
// line.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "play_game.h"
#include "support/door_process.h"
#include "support/loopback_door.h"

namespace {

namespace fs = std::filesystem;

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// SIGTERM, SIGINT and SIGQUIT end the door the orderly way, farewell and
// all; SIGHUP means the caller is gone, so nothing is written to nobody and
// nothing waits for them. Every one restores the sysop's terminal and goes
// through the exit procedure, whose end the log shows.
TEST(Faults, TerminationSignalsEndTheDoorThroughItsExitProcedure) {
  // Step 5 of the long farewell: 54 blanks in yellow on black.
  const std::string farewell = "\x1b[0;1;33;40m" + std::string(54, ' ');
  struct Case {
    int sig;
    const char* logged;
    bool farewell;
  };
  for (const Case& c : {Case{SIGTERM, "SIGTERM ends the door", true}, Case{SIGINT, "SIGINT ends the door", true},
                        Case{SIGQUIT, "SIGQUIT ends the door", true}, Case{SIGHUP, "caller gone: SIGHUP", false}}) {
    SCOPED_TRACE(strsignal(c.sig));
    const fs::path dir = makeNodeDir("signal");
    ASSERT_FALSE(dir.empty());

    LoopbackDoor door;
    ASSERT_TRUE(door.start(dir.string(), {"--log=door.log", "door.cfg"}, "", true));
    ASSERT_TRUE(door.waitFor("pause", 20000));
    EXPECT_FALSE(door.terminalMode().c_lflag & ICANON);  // raw while the door runs
    kill(door.pid(), c.sig);
    EXPECT_EQ(door.waitExit(20000), 0);
    EXPECT_EQ(door.received.find(farewell) != std::string::npos, c.farewell);
    EXPECT_TRUE(sameMode(door.terminalMode(), door.terminalModeAtStart()));
    const std::string log = fileText(dir / "door.log");
    const size_t signalLine = log.find(c.logged);
    EXPECT_NE(signalLine, std::string::npos) << log;
    EXPECT_NE(log.find("end: exit code 0, 0 min online", signalLine), std::string::npos) << log;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

// The process id a program writes into a file, once it is there whole; 0
// when it does not come within ten seconds.
pid_t waitForPidFile(LoopbackDoor& door, const fs::path& file) {
  for (int64_t until = nowMs() + 10000; nowMs() < until;) {
    door.readWaiting();
    std::ifstream in(file);
    std::string line;
    if (std::getline(in, line) && !in.eof()) return static_cast<pid_t>(std::atoi(line.c_str()));
    usleep(10000);
  }
  return 0;
}

// True when the process is gone, or has ended and waits to be reaped.
bool processEnded(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t state = line.rfind(") ");
  return state != std::string::npos && line.compare(state + 2, 1, "Z") == 0;
}

// The sysop is in a shell with job control, running a program, when the
// caller hangs up: the shell is hung up on (killed, if it ignores that), the
// door ends with exit code 0 and the sysop's terminal is as it was.
TEST(Faults, ACallerWhoHangsUpWhileTheSysopIsInTheShellEndsShellAndDoor) {
  const struct {
    const char* name;
    const char* rc;  // the shell's start-up file
  } cases[] = {
      {"a shell that ends at the hang-up", ""},
      {"a shell that ignores the hang-up", "trap '' HUP\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = makeNodeDir("shell");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir / "shell.rc") << c.rc << "echo $$ > shell.pid\n";
    const fs::path shell = dir / "shell.sh";
    std::ofstream(shell) << "#!/bin/sh\nexec /bin/bash --rcfile shell.rc -i\n";
    fs::permissions(shell, fs::perms::owner_all);
    const char* saved = std::getenv("COMSPEC");
    const std::string savedComspec = saved ? saved : "";
    setenv("COMSPEC", shell.c_str(), 1);

    LoopbackDoor door;
    ASSERT_TRUE(door.start(dir.string(), {"door.cfg"}, "", true));
    ASSERT_TRUE(door.waitFor("pause", 20000));
    door.typeOnConsole("\x1b" "d");  // Alt-D
    ASSERT_TRUE(door.waitFor("Your sysop has dropped to DOS", 10000));
    const pid_t shellPid = waitForPidFile(door, dir / "shell.pid");
    ASSERT_GT(shellPid, 0);
    door.typeOnConsole("sh -c 'echo $$ > job.pid; exec sleep 600'\r");  // the sysop runs something
    const pid_t jobPid = waitForPidFile(door, dir / "job.pid");
    ASSERT_GT(jobPid, 0);
    door.hangUp();
    EXPECT_EQ(door.waitExit(20000), 0);
    EXPECT_TRUE(processEnded(shellPid)) << "the shell";
    EXPECT_TRUE(processEnded(jobPid)) << "what it ran";
    EXPECT_TRUE(sameMode(door.terminalMode(), door.terminalModeAtStart()));

    if (saved)
      setenv("COMSPEC", savedComspec.c_str(), 1);
    else
      unsetenv("COMSPEC");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

// The door with its caller on standard input and output, and standard error
// the same socket, a file, or (given relayed) a pipe that a BBS would relay
// to the caller; returns the exit code and what the caller and the pipe
// received.
int runWithCallerOnStdio(const std::vector<std::string>& args, const std::string& errorFile, std::string& toCaller,
                         std::string* relayed = nullptr) {
  int pair[2], errorPipe[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  if (relayed && pipe2(errorPipe, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pair[1], 0);
    dup2(pair[1], 1);
    if (relayed)
      dup2(errorPipe[1], 2);
    else
      dup2(errorFile.empty() ? pair[1] : open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    setsid();  // no controlling terminal: the sysop's console is not there
    execDoor(args);
  }
  close(pair[1]);
  if (relayed) close(errorPipe[1]);
  // The caller reads while the door runs, then what is left once it has ended.
  ChildEnd end;
  end.watch(pid);
  const int64_t deadline = nowMs() + 20000;
  char buffer[4096];
  for (;;) {
    if (!end.reap() && nowMs() >= deadline) end.kill();
    pollfd p[3] = {{pair[0], POLLIN, 0}, {errorPipe[0], POLLIN, 0}, {end.fd(), POLLIN, 0}};
    const int wait = end.ended() ? 0 : end.pollTimeout(deadline - nowMs());
    poll(p, end.fd() >= 0 ? 3 : 2, wait);
    const ssize_t n = p[0].revents ? recv(pair[0], buffer, sizeof buffer, MSG_DONTWAIT) : 0;
    if (n > 0) toCaller.append(buffer, static_cast<size_t>(n));
    const ssize_t e = p[1].revents ? read(errorPipe[0], buffer, sizeof buffer) : 0;
    if (e > 0) relayed->append(buffer, static_cast<size_t>(e));
    if (n <= 0 && e <= 0 && end.ended()) break;
  }
  close(pair[0]);
  if (relayed) close(errorPipe[0]);
  return WIFEXITED(end.status()) ? WEXITSTATUS(end.status()) : -1;
}

TEST(Faults, ABadHostOptionIsNeverReportedOnTheCallersLine) {
  char pattern[] = "/tmp/parrotone-report-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string errorFile = std::string(pattern) + "/stderr";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--com2=bogus", "door.cfg"}, std::vector<std::string>{"--charset=ebcdic", "door.cfg"}}) {
    SCOPED_TRACE(args[0]);
    std::string toCaller;
    EXPECT_EQ(runWithCallerOnStdio(args, "", toCaller), 2);
    EXPECT_EQ(toCaller, "");
    toCaller.clear();
    EXPECT_EQ(runWithCallerOnStdio(args, errorFile, toCaller), 2);  // a log file still gets the report
    std::ifstream log(errorFile);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(args[0]), std::string::npos);
    EXPECT_EQ(toCaller, "");
  }
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

// A start-up error with no sysop console reaches standard error as UTF-8,
// and the log in full, but never the caller's line; the exit code stays 0.
TEST(Faults, AStartUpErrorWithoutAConsoleGoesToStandardErrorNeverToTheCaller) {
  char pattern[] = "/tmp/parrotone-report-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir(pattern);
  const std::string message = "■ ERROR: Unable to open file '" + (dir / "missing.cfg").string() + "'!";
  const std::vector<std::string> args = {"--com1=stdio", "--log=" + (dir / "door.log").string(),
                                         (dir / "missing.cfg").string()};
  std::string toCaller;
  EXPECT_EQ(runWithCallerOnStdio(args, (dir / "stderr").string(), toCaller), 0);
  EXPECT_EQ(toCaller, "");
  EXPECT_EQ(fileText(dir / "stderr"), message + "\n");
  EXPECT_NE(fileText(dir / "door.log").find("start-up error: " + message + "\n"), std::string::npos);

  // Standard error is the caller's socket: only the log has it.
  fs::remove(dir / "door.log");
  EXPECT_EQ(runWithCallerOnStdio(args, "", toCaller), 0);
  EXPECT_EQ(toCaller, "");
  EXPECT_NE(fileText(dir / "door.log").find("start-up error: " + message + "\n"), std::string::npos);
  // Nor can the log be written there.
  EXPECT_EQ(runWithCallerOnStdio({"--com1=stdio", "--log=-", "door.cfg"}, "", toCaller), 2);
  EXPECT_EQ(toCaller, "");
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

// A BBS that relays standard error to a caller on standard I/O: what the
// door writes there is in the line's character set, each line ending in
// CR LF, for the door's start-up errors and the host's alike.
TEST(Faults, StandardErrorThatABbsRelaysTakesTheLinesCharacterSet) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string relayed;
  };
  const Case cases[] = {
      {{"--com1=stdio", "missing.cfg"}, 0, "\xFE ERROR: Unable to open file 'missing.cfg'!\r\n"},
      {{"--com1=stdio", "--charset=utf8", "missing.cfg"}, 0, "■ ERROR: Unable to open file 'missing.cfg'!\r\n"},
      {{"--com1=stdio", "--telnet=sometimes", "door.cfg"}, 2,
       "parrotone: --telnet=sometimes: expected auto, on or off\r\n(parrotone --help lists the host options)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::string toCaller, relayed;
    EXPECT_EQ(runWithCallerOnStdio(c.args, "", toCaller, &relayed), c.exitCode);
    EXPECT_EQ(toCaller, "");
    EXPECT_EQ(relayed, c.relayed);
  }
}

// The real system log, where the machine has one that journalctl reads:
// without --log a start-up error is there under the door's name.
TEST(Faults, WithoutALogAStartUpErrorReachesTheSystemLog) {
  struct stat st;
  if (stat("/dev/log", &st) != 0 || !S_ISSOCK(st.st_mode)) GTEST_SKIP() << "no system log socket here";
  if (std::system("journalctl -n 0 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no journal to read";
  const std::string name = "missing-" + std::to_string(getpid()) + "-" + std::to_string(nowMs()) + ".cfg";
  std::string toCaller;
  EXPECT_EQ(runWithCallerOnStdio({"--com1=stdio", name}, "", toCaller), 0);
  const std::string query = "journalctl -t parrotone -o cat --no-pager -g '" + name + "' 2>/dev/null";
  std::string found;
  for (const int64_t deadline = nowMs() + 5000; found.empty() && nowMs() < deadline; usleep(100000)) {
    FILE* journal = popen(query.c_str(), "r");
    ASSERT_NE(journal, nullptr);
    char text[512];
    while (std::fgets(text, sizeof text, journal)) found += text;
    pclose(journal);
  }
  EXPECT_EQ(found, "start-up error: ■ ERROR: Unable to open file '" + name + "'!\n");
}

}  // namespace
