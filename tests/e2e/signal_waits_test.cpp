// SIGHUP and SIGTERM end the door at once wherever it waits: at a key
// prompt, at the menu's spinner, in the computer's turn, in the sysop's
// chat; on each kind of line a BBS hands over, with the line left open so
// that only the signal can end the call.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "play_game.h"
#include "support/door_process.h"

namespace {

namespace fs = std::filesystem;

// How the caller reaches the door.
enum class LineKind {
  PtyOnStdio,     // a pty as standard input and output, and the controlling terminal
  SocketOnStdio,  // a socket as standard input and output
  SocketWithConsole,  // an inherited socket, with a pty as the sysop's terminal
};

int openPtyMaster(std::string& slave) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  slave = ptsname(master);
  return master;
}

// The door as a BBS starts it on that line, with its caller's end held here.
class HandedOverDoor {
 public:
  HandedOverDoor(LineKind kind, const fs::path& dir) {
    std::vector<std::string> args = {"--telnet=off", "--log=door.log", "door.cfg"};
    std::string slave;
    int doorEnd = -1;
    if (kind == LineKind::PtyOnStdio) {
      caller_ = openPtyMaster(slave);
    } else {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
      caller_ = pair[0];
      doorEnd = pair[1];
    }
    if (kind == LineKind::SocketWithConsole) {
      console_ = openPtyMaster(slave);
      args.insert(args.begin(), "--com1=fd:3");
    } else {
      args.insert(args.begin(), {"--com1=stdio", "--console=none"});
    }
    const pid_t pid = fork();
    if (pid == 0) startInChild(kind, dir, slave, doorEnd, args);
    if (doorEnd >= 0) close(doorEnd);
    pid_ = pid;
    end_.watch(pid);
  }
  ~HandedOverDoor() {
    end_.kill();
    if (caller_ >= 0) close(caller_);
    if (console_ >= 0) close(console_);
  }

  // Reads both sides until text has come to the caller; false at timeoutMs.
  bool waitFor(const std::string& text, int timeoutMs) {
    for (const int64_t until = nowMs() + timeoutMs; received_.find(text) == std::string::npos;) {
      if (nowMs() >= until || end_.reap()) return false;
      takeWaiting(50);
    }
    return true;
  }
  void type(const std::string& keys) { (void)!write(caller_, keys.data(), keys.size()); }
  void typeOnConsole(const std::string& keys) {
    if (console_ >= 0) (void)!write(console_, keys.data(), keys.size());
  }

  // Signals the door and reads on until it ends: the milliseconds it took,
  // or -1 when it was still there at timeoutMs.
  int64_t endBy(int sig, int timeoutMs) {
    const int64_t sent = nowMs();
    kill(pid_, sig);
    while (!end_.reap()) {
      if (nowMs() - sent > timeoutMs) return -1;
      takeWaiting(1);
    }
    return nowMs() - sent;
  }
  int exitCode() const { return WIFEXITED(end_.status()) ? WEXITSTATUS(end_.status()) : -1; }

 private:
  [[noreturn]] static void startInChild(LineKind kind, const fs::path& dir, const std::string& slave, int doorEnd,
                                        const std::vector<std::string>& args) {
    setsid();
    if (kind == LineKind::SocketOnStdio) {
      dup2(doorEnd, 0);
      dup2(doorEnd, 1);
    } else {
      const int terminal = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
      dup2(terminal, 0);
      dup2(terminal, 1);
      if (kind == LineKind::SocketWithConsole) {
        dup2(terminal, 2);
        dup2(doorEnd, 3);
      }
    }
    if (kind != LineKind::SocketWithConsole) {
      const int log = open((dir / "door.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(log, 2);
    }
    setenv("TERM", "xterm", 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execDoor(args);
  }

  void takeWaiting(int timeoutMs) {
    pollfd fds[3] = {{caller_, POLLIN, 0}, {console_, POLLIN, 0}, {end_.fd(), POLLIN, 0}};
    if (poll(fds, 3, end_.pollTimeout(timeoutMs)) <= 0) return;
    char bytes[4096];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(caller_, bytes, sizeof bytes);
      if (n > 0) received_.append(bytes, static_cast<size_t>(n));
    }
    if (fds[1].revents & POLLIN) (void)!read(console_, bytes, sizeof bytes);
  }

  pid_t pid_ = -1;
  int caller_ = -1;
  int console_ = -1;
  ChildEnd end_;
  std::string received_;
};

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The door is taken to a wait by the keys typed after each text it shows.
struct Step {
  const char* shown;
  const char* keys;
  const char* consoleKeys;
};
struct Wait {
  const char* name;
  std::vector<Step> steps;
  bool needsConsole;
};

TEST(SignalWaits, HangUpAndTerminationEndTheDoorAtOnceAtEveryWait) {
  const std::vector<Wait> waits = {
      {"pause prompt", {{"pause", "", ""}}, false},
      {"options menu spinner", {{"pause", "\r", ""}, {"(-)", "", ""}}, false},
      {"computer's turn", {{"pause", " 4", ""}, {"(Computer's Turn)", "", ""}}, false},
      {"caller's turn", {{"pause", " 4", ""}, {"(Your Turn)", "", ""}}, false},
      {"chat", {{"pause", "", "\x1b[21~"}, {"Chat Mode", "", ""}}, true},  // F10 at the sysop's terminal
  };
  const struct {
    LineKind kind;
    const char* name;
  } lines[] = {{LineKind::PtyOnStdio, "pty on stdio"},
               {LineKind::SocketOnStdio, "socket on stdio"},
               {LineKind::SocketWithConsole, "inherited socket"}};
  const struct {
    int sig;
    const char* logged;
  } signals[] = {{SIGHUP, "caller gone: SIGHUP"}, {SIGTERM, "SIGTERM ends the door"}};
  // A guard against a door that waits something out (the farewell's pause,
  // a drain), far above the few milliseconds an end takes; the times are
  // printed.
  constexpr int kEndBoundMs = 1500;

  for (const auto& line : lines) {
    for (const Wait& wait : waits) {
      if (wait.needsConsole && line.kind != LineKind::SocketWithConsole) continue;
      for (const auto& signal : signals) {
        SCOPED_TRACE(std::string(line.name) + ", " + wait.name + ", " + strsignal(signal.sig));
        const fs::path dir = makeNodeDir("signal-waits");
        ASSERT_FALSE(dir.empty());
        {
          HandedOverDoor door(line.kind, dir);
          for (const Step& step : wait.steps) {
            ASSERT_TRUE(door.waitFor(step.shown, 20000)) << step.shown;
            door.type(step.keys);
            door.typeOnConsole(step.consoleKeys);
          }
          usleep(300 * 1000);  // long enough for the door to be asleep in its wait
          const int64_t tookMs = door.endBy(signal.sig, 10000);
          std::printf("  %-16s %-20s %-7s ended in %lld ms\n", line.name, wait.name, strsignal(signal.sig),
                      static_cast<long long>(tookMs));
          ASSERT_GE(tookMs, 0) << "the door did not end";
          EXPECT_LE(tookMs, kEndBoundMs);
          EXPECT_EQ(door.exitCode(), 0);
        }
        const std::string log = fileText(dir / "door.log");
        const size_t logged = log.find(signal.logged);
        EXPECT_NE(logged, std::string::npos) << log;
        EXPECT_NE(log.find("end: exit code 0", logged), std::string::npos) << log;
        std::error_code ignored;
        fs::remove_all(dir, ignored);
      }
    }
  }
}

}  // namespace
