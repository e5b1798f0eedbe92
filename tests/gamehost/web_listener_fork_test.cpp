// The host forks each call's process while the web listener's thread may be
// serving the page. The child allocates and logs before it runs the door,
// so it must not inherit a lock that thread held.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/log_timestamp.h"
#include "gamehost/game_host.h"
#include "gamehost/web_listener.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace {

// The host's own listening socket, on a free loopback port.
int loopbackListener(int& port) {
  HostSettings settings;
  settings.port = "0";
  std::string error;
  const int fd = listenForCallers(settings, error);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  port = ntohs(address.sin_port);
  return fd;
}

// One request for the page, read to its end.
void fetchPage(int port) {
  const int fd = connectLoopback(port);
  if (fd < 0) return;
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char bytes[16384];
  while (recv(fd, bytes, sizeof bytes, 0) > 0) {
  }
  close(fd);
}

// Processes that fetch the page until they are killed, started before the
// listener's thread: a thread of the test's own could hold a lock at the
// fork, where the host has none.
struct Browsers {
  explicit Browsers(int port) {
    for (pid_t& browser : pids) {
      browser = fork();
      if (browser == 0)
        for (;;) fetchPage(port);
    }
  }
  ~Browsers() {
    for (pid_t browser : pids) {
      kill(browser, SIGKILL);
      waitpid(browser, nullptr, 0);
    }
  }
  pid_t pids[3];
};

// What a call's process does before the door: allocations of many sizes
// and a log line's timestamp. A child that waits on an inherited lock is
// ended by the alarm.
[[noreturn]] void actLikeACall() {
  alarm(10);
  std::vector<std::string> held;
  for (size_t size = 1; size < 20000; size += 37) held.emplace_back(size, 'x');
  const std::string stamp = logTimestamp(true);
  _exit(stamp.empty() ? 1 : 0);
}

using WebListenerFork = TempDirTest;

TEST_F(WebListenerFork, CallsForkedWhileThePageIsServedCanAllocateAndLog) {
  writeFile("index.html", std::string(64 * 1024, 'p'));
  int port = 0;
  const int listener = loopbackListener(port);
  ASSERT_GE(listener, 0);
  const Browsers browsers(port);
  WebSettings settings;
  settings.port = std::to_string(port);
  settings.pageDir = dir_;
  WebListener web;
  std::string error;
  ASSERT_TRUE(web.start(settings, listener, error)) << error;

  int hung = 0, failed = 0;
  for (int call = 0; call < 300; ++call) {
    const pid_t pid = web.forkParked();
    if (pid == 0) actLikeACall();
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
      ++hung;
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ++failed;
  }
  EXPECT_EQ(hung, 0) << "call processes that waited on a lock of the listener's thread";
  EXPECT_EQ(failed, 0);
}

}  // namespace
