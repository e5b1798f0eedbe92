// The telnet game host: listens on a TCP port, asks each caller for a name,
// writes a DOOR32.SYS into a node directory of its own and starts one door
// per caller on that connection. All doors run in one game directory and
// share SCORES.DAT.
#include "gamehost/game_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gamehost/caller_name.h"
#include "gamehost/door_launch.h"
#include "gamehost/node_files.h"

namespace {

constexpr int kPollMs = 500;
constexpr int kShutdownWaitMs = 5000;

volatile sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

std::string boundAddress(int listener) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  char host[NI_MAXHOST], port[NI_MAXSERV];
  getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
              NI_NUMERICHOST | NI_NUMERICSERV);
  return std::string(host) + ":" + port;
}

void installSignals() {
  struct sigaction stop {};
  stop.sa_handler = requestStop;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// The doors running, by node (index 0 unused): their process or 0.
struct NodeTable {
  std::vector<pid_t> doors;
  explicit NodeTable(int nodes) : doors(static_cast<size_t>(nodes) + 1, 0) {}

  int freeNode() const {
    for (size_t node = 1; node < doors.size(); ++node)
      if (doors[node] == 0) return static_cast<int>(node);
    return 0;
  }
  bool anyRunning() const {
    for (size_t node = 1; node < doors.size(); ++node)
      if (doors[node] != 0) return true;
    return false;
  }
  void reap() {
    for (size_t node = 1; node < doors.size(); ++node) {
      if (doors[node] != 0 && waitpid(doors[node], nullptr, WNOHANG) == doors[node]) {
        std::fprintf(stderr, "parrotone-host: node %zu is free\n", node);
        doors[node] = 0;
      }
    }
  }
  void hangUpAll() {
    for (size_t node = 1; node < doors.size(); ++node)
      if (doors[node] != 0) kill(doors[node], SIGHUP);
  }
};

// How a caller reached the host. A web caller's bytes cross the socket as
// they are, in CP437: the page decodes them.
enum class CallerKind { Telnet, Web };

const char* kindName(CallerKind kind) { return kind == CallerKind::Web ? "web" : "telnet"; }

std::string peerAddress(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char host[NI_MAXHOST] = "?";
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
  return host;
}

// In the call's own process: the greeting, the node's files, the door.
[[noreturn]] void serveCall(const HostSettings& settings, int socket, int node, CallerKind kind) {
  const bool web = kind == CallerKind::Web;
  const CallerCharset charset = web ? CallerCharset::Cp437 : settings.charset;
  GreetingSettings greeting{node, settings.nodes, charset};
  greeting.telnet = !web;
  std::string name = askCallerName(socket, greeting);
  if (name.empty()) _exit(0);
  NodeSite site{settings.gameDir, settings.bbsName, settings.sysopName};
  NodeCall call{node, socket, name, settings.minutes};
  std::string error;
  std::string config = writeNodeFiles(site, call, error);
  if (config.empty()) {
    std::fprintf(stderr, "parrotone-host: node %d: %s\n", node, error.c_str());
    sendToCaller(socket, "\r\nSorry, the game could not be started.\r\n");
    _exit(1);
  }
  std::fprintf(stderr, "parrotone-host: node %d: %s plays\n", node, name.c_str());
  execDoor(DoorCommand{settings.door, settings.gameDir, config, charset, !web}, socket);
}

// Keeps the caller's socket clear of standard input, output and error,
// which the door's process sets up anew.
int aboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// Hands a caller's socket to a door on a free node, the same for every kind
// of caller.
void handOver(const HostSettings& settings, NodeTable& table, int socket, CallerKind kind, const std::string& peer) {
  socket = aboveStandardDescriptors(socket);
  if (socket < 0) return;
  table.reap();
  int node = table.freeNode();
  if (node == 0) {
    sendToCaller(socket, "\r\nSorry, all nodes are busy. Please call again later.\r\n");
    close(socket);
    return;
  }
  std::fprintf(stderr, "parrotone-host: node %d: %s caller from %s\n", node, kindName(kind), peer.c_str());
  pid_t pid = fork();
  if (pid == 0) {
    // The listeners and the other callers' sockets stay with the host.
    close_range(STDERR_FILENO + 1, static_cast<unsigned>(socket) - 1, 0);
    close_range(static_cast<unsigned>(socket) + 1, ~0U, 0);
    setsid();  // the terminal's Ctrl-C is the host's, not the doors'
    serveCall(settings, socket, node, kind);
  }
  if (pid > 0) table.doors[static_cast<size_t>(node)] = pid;
  close(socket);
}

void takeCall(const HostSettings& settings, int listener, NodeTable& table) {
  int socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (socket >= 0) handOver(settings, table, socket, CallerKind::Telnet, peerAddress(socket));
}

void takeWebCallers(const HostSettings& settings, WebListener& web, NodeTable& table) {
  WebListener::Waiting waiting = web.takeWaiting();
  for (const std::string& line : waiting.logLines) std::fprintf(stderr, "parrotone-host: %s\n", line.c_str());
  for (const WebListener::Caller& caller : waiting.callers)
    handOver(settings, table, caller.socket, CallerKind::Web, caller.peer);
}

void stopDoors(NodeTable& table) {
  table.hangUpAll();
  for (int waited = 0; table.anyRunning() && waited < kShutdownWaitMs; waited += 100) {
    usleep(100 * 1000);
    table.reap();
  }
  for (pid_t pid : table.doors)
    if (pid != 0) kill(pid, SIGKILL);
}

}  // namespace

int listenForCallers(const HostSettings& settings, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int r = getaddrinfo(settings.address.c_str(), settings.port.c_str(), &hints, &found);
  if (r != 0) {
    error = settings.address + ": " + gai_strerror(r);
    return -1;
  }
  std::string why = "no address";
  int listener = -1;
  for (addrinfo* ai = found; ai && listener < 0; ai = ai->ai_next) {
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    int on = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd >= 0 && bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && listen(fd, 16) == 0) {
      listener = fd;
    } else {
      why = std::strerror(errno);
      if (fd >= 0) close(fd);
    }
  }
  freeaddrinfo(found);
  if (listener < 0) error = "cannot listen on " + settings.address + ":" + settings.port + ": " + why;
  return listener;
}

int serveCallers(const HostSettings& settings, int listener, WebListener* web) {
  installSignals();
  std::printf("parrotone-host: listening on %s (nodes: %d, game directory: %s)\n",
              boundAddress(listener).c_str(), settings.nodes, settings.gameDir.c_str());
  if (web) std::printf("parrotone-host: web page on %s\n", web->pageUrl().c_str());
  std::fflush(stdout);
  NodeTable table(settings.nodes);
  while (!stopRequested) {
    table.reap();
    pollfd p[2] = {{listener, POLLIN, 0}, {web ? web->readyFd() : -1, POLLIN, 0}};
    if (poll(p, 2, kPollMs) <= 0) continue;
    if (p[0].revents & POLLIN) takeCall(settings, listener, table);
    if (p[1].revents & POLLIN) takeWebCallers(settings, *web, table);
  }
  close(listener);
  if (web) web->stop();
  stopDoors(table);
  return 0;
}
