// The telnet game host: listens on a TCP port, asks each caller for a name,
// writes a DOOR32.SYS into a node directory of its own and starts one door
// per caller on that connection. All doors run in one game directory and
// share SCORES.DAT.
#include "gamehost/game_host.h"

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

#include "base/monotonic_clock.h"
#include "gamehost/caller_name.h"
#include "gamehost/door_launch.h"
#include "gamehost/host_log.h"
#include "gamehost/node_files.h"
#include "gamehost/node_table.h"
#include "host/lines/caller_charset.h"

namespace {

// After the host is told to stop: when a door still running is hung up
// again (a door whose exit procedure pauses after its farewell ends that
// pause at once), and when the doors left are killed.
constexpr int kSecondHangUpMs = 700;
constexpr int kStopGraceMs = 1500;

volatile sig_atomic_t stopSignal = 0;
int wakeWrite = -1;  // a byte here wakes the main loop: a signal came
int wakeRead = -1;

void wake() {
  const int saved = errno;
  char byte = 1;
  (void)!write(wakeWrite, &byte, 1);
  errno = saved;
}
void noteStop(int signal) {
  stopSignal = signal;
  wake();
}
void noteChild(int) { wake(); }

void installSignals() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) wakeRead = fds[0], wakeWrite = fds[1];
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = noteStop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = noteChild;
  action.sa_flags = SA_NOCLDSTOP;
  sigaction(SIGCHLD, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// Waits up to timeoutMs (-1: no limit) for the listener or a signal; true
// when the listener has a caller.
bool waitForEvent(int listener, int timeoutMs) {
  pollfd fds[2] = {{wakeRead, POLLIN, 0}, {listener, POLLIN, 0}};
  int ready = poll(fds, listener >= 0 ? 2 : 1, timeoutMs);
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    char drain[64];
    while (read(wakeRead, drain, sizeof drain) > 0) {
    }
  }
  return ready > 0 && listener >= 0 && (fds[1].revents & POLLIN);
}

std::string numericName(const sockaddr* address, socklen_t length, std::string& port) {
  char host[NI_MAXHOST] = "?", service[NI_MAXSERV] = "?";
  getnameinfo(address, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
  port = service;
  return host;
}

std::string withPort(const std::string& host, const std::string& port) {
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
}

std::string boundAddress(int listener) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::string port;
  std::string host = numericName(reinterpret_cast<sockaddr*>(&address), length, port);
  return withPort(host, port);
}

std::string nodeLabel(int node) { return "node " + std::to_string(node); }

std::string inUtf8(const std::string& cp437) {
  std::string text;
  for (unsigned char c : cp437) {
    uint8_t bytes[4];
    int n = callerEncodeUtf8(c, bytes);
    text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
  }
  return text;
}

std::string whyNoName(CallerAnswer::End end, const GreetingSettings& greeting) {
  switch (end) {
    case CallerAnswer::End::Silent:
      return "refused: sent nothing within " + std::to_string(greeting.silenceMs / 1000) +
             " s (a telnet client that never answers)";
    case CallerAnswer::End::NoNameInTime:
      return "refused: gave no name within " + std::to_string(greeting.timeoutMs / 1000) + " s";
    default:
      return "hung up before giving a name";
  }
}

// In the call's own process: the greeting, the node's files, the door.
[[noreturn]] void serveCall(const HostSettings& settings, const NodeCallState& state, int node) {
  GreetingSettings greeting{node, settings.nodes, settings.charset};
  greeting.silenceMs = settings.silenceSeconds * 1000;
  CallerAnswer answer = askCallerName(state.socket, greeting);
  if (answer.end != CallerAnswer::End::Named) {
    hostLog(nodeLabel(node) + ": " + state.peer + " " + whyNoName(answer.end, greeting));
    _exit(0);
  }
  NodeSite site{settings.gameDir, settings.bbsName, settings.sysopName};
  NodeCall call{node, state.socket, answer.name, settings.minutes};
  std::string error;
  std::string config = writeNodeFiles(site, call, error);
  if (config.empty()) {
    hostLog(nodeLabel(node) + ": " + error);
    sendToCaller(state.socket, "\r\nSorry, the game could not be started.\r\n");
    _exit(1);
  }
  hostLog(nodeLabel(node) + ": " + state.peer + " plays as \"" + inUtf8(answer.name) + "\"");
  execDoor(DoorCommand{settings.door, settings.gameDir, config, settings.charset, hostLogDescriptor()},
           state.socket);
}

// Keeps the caller's socket clear of standard input, output and error,
// which the door's process sets up anew.
int aboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// Why this caller cannot have a node, or empty.
std::string refusal(const HostSettings& settings, const NodeTable& table, const std::string& address) {
  if (table.callsFrom(address) >= settings.perAddress)
    return "too many connections from " + address + " (" + std::to_string(settings.perAddress) + " at once)";
  if (table.freeNode() == 0) return "all " + std::to_string(table.nodes()) + " nodes are busy";
  return {};
}

void refuse(int socket, const std::string& peer, const std::string& reason) {
  hostLog("connection from " + peer + " refused: " + reason);
  const bool busy = reason.rfind("all ", 0) == 0;
  sendToCaller(socket, busy ? "\r\nSorry, all nodes are busy. Please call again later.\r\n"
                            : "\r\nSorry, too many connections from your address. Please call again later.\r\n");
  close(socket);
}

// In a call's process, right after fork: nothing of the host's but the
// caller's own socket.
void leaveHost(int listener, NodeTable& table, int node) {
  close(listener);
  close(wakeRead);
  close(wakeWrite);
  for (int other = 1; other <= table.nodes(); ++other)
    if (other != node && table.at(other).socket >= 0) close(table.at(other).socket);
  for (int signal : {SIGINT, SIGTERM, SIGCHLD}) ::signal(signal, SIG_DFL);
  setsid();  // the terminal's Ctrl-C is the host's, not the doors'
}

void takeCall(const HostSettings& settings, int listener, NodeTable& table) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int socket = accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  if (socket < 0) return;
  socket = aboveStandardDescriptors(socket);
  if (socket < 0) return;
  NodeCallState state;
  std::string port;
  state.address = numericName(reinterpret_cast<sockaddr*>(&address), length, port);
  state.peer = withPort(state.address, port);
  if (std::string reason = refusal(settings, table, state.address); !reason.empty()) {
    refuse(socket, state.peer, reason);
    return;
  }
  const int node = table.freeNode();
  state.socket = socket;
  state.sinceMs = monotonicMs();
  hostLog(nodeLabel(node) + ": connection from " + state.peer);
  pid_t pid = fork();
  if (pid == 0) {
    leaveHost(listener, table, node);
    serveCall(settings, state, node);
  }
  if (pid < 0) {
    hostLog(nodeLabel(node) + ": cannot start the call: " + std::strerror(errno));
    close(socket);
    return;
  }
  state.process = pid;
  table.at(node) = state;
}

std::string endOf(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by SIG") + sigabbrev_np(WTERMSIG(status));
  return "ended";
}

std::string minutesSince(int64_t sinceMs) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(monotonicMs() - sinceMs) / 60000.0);
  return text;
}

// Frees the nodes whose call has ended: the host's copy of the socket
// goes, so the caller is hung up.
void reapEnded(NodeTable& table, int options = WNOHANG) {
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, options)) > 0) {
    const int node = table.nodeOf(pid);
    if (node == 0) continue;
    NodeCallState& call = table.at(node);
    hostLog(nodeLabel(node) + ": call from " + call.peer + " ended, " + endOf(status) + ", " +
            minutesSince(call.sinceMs) + " minutes online");
    close(call.socket);
    call = NodeCallState{};
    if (table.busyNodes() == 0) return;
  }
}

void sendWithoutWaiting(int socket, const std::string& text) {
  (void)!send(socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void hangUpCalls(NodeTable& table) {
  for (int node = 1; node <= table.nodes(); ++node)
    if (table.at(node).process != 0) kill(table.at(node).process, SIGHUP);
}

// Reaps the calls that end until the deadline or until none is left.
void reapUntil(NodeTable& table, int64_t deadline) {
  for (int64_t left; table.busyNodes() > 0 && (left = deadline - monotonicMs()) > 0;) {
    waitForEvent(-1, static_cast<int>(left));
    reapEnded(table);
  }
}

// Tells each caller, hangs up each door (the door ends through its exit
// procedure) and gives them kStopGraceMs before the rest are killed.
void stopCalls(NodeTable& table) {
  hostLog(std::string("stopping on SIG") + sigabbrev_np(stopSignal) + ": " + std::to_string(table.busyNodes()) +
          " calls to end");
  for (int node = 1; node <= table.nodes(); ++node) {
    NodeCallState& call = table.at(node);
    if (call.process == 0) continue;
    sendWithoutWaiting(call.socket, "\r\n\r\nThe game host is closing. Goodbye.\r\n");
  }
  const int64_t start = monotonicMs();
  hangUpCalls(table);
  reapUntil(table, start + kSecondHangUpMs);
  hangUpCalls(table);
  reapUntil(table, start + kStopGraceMs);
  for (int node = 1; node <= table.nodes(); ++node) {
    if (table.at(node).process == 0) continue;
    hostLog(nodeLabel(node) + ": the call did not end in time");
    kill(table.at(node).process, SIGKILL);
  }
  while (table.busyNodes() > 0) reapEnded(table, 0);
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
    if (fd >= 0 && bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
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

int serveCallers(const HostSettings& settings, int listener) {
  installSignals();
  hostLog("listening on " + boundAddress(listener) + " (nodes: " + std::to_string(settings.nodes) +
          ", per address: " + std::to_string(settings.perAddress) + ", game directory: " + settings.gameDir + ")");
  NodeTable table(settings.nodes);
  while (!stopSignal) {
    const bool caller = waitForEvent(listener, -1);
    reapEnded(table);
    if (caller && !stopSignal) takeCall(settings, listener, table);
  }
  close(listener);
  stopCalls(table);
  hostLog("stopped");
  return 0;
}
