// The game host: listens on a TCP port (and, through the web listener, for
// browsers, and for SSH callers), asks each caller for a name,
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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/monotonic_clock.h"
#include "gamehost/caller_name.h"
#include "gamehost/door_launch.h"
#include "gamehost/host_log.h"
#include "gamehost/node_files.h"
#include "gamehost/node_table.h"
#include "gamehost/ssh_call.h"
#include "host/lines/caller_charset.h"

namespace {

// After the host is told to stop: when a door still running is hung up
// again (a door whose exit procedure pauses after its farewell ends that
// pause at once), and when the doors left are killed.
constexpr int kSecondHangUpMs = 700;
constexpr int kStopGraceMs = 1500;
// Then how long the web listener has to pass the doors' last bytes to the
// browsers.
constexpr int kWebFlushMs = 300;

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

struct Ready {
  bool telnet = false;
  bool web = false;
  bool ssh = false;
};

// Waits up to timeoutMs (-1: no limit) for a signal or a caller at one of
// the listeners (-1: none); says which listeners have callers.
Ready waitForEvent(int listener, int webReady, int sshListener, int timeoutMs) {
  pollfd fds[4] = {{wakeRead, POLLIN, 0}, {listener, POLLIN, 0}, {webReady, POLLIN, 0}, {sshListener, POLLIN, 0}};
  if (poll(fds, 4, timeoutMs) <= 0) return {};
  if (fds[0].revents & POLLIN) {
    char drain[64];
    while (read(wakeRead, drain, sizeof drain) > 0) {
    }
  }
  return {(fds[1].revents & POLLIN) != 0, (fds[2].revents & POLLIN) != 0, (fds[3].revents & POLLIN) != 0};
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
      return "refused: sent nothing within " + std::to_string(greeting.silenceMs / 1000) + " s" +
             (greeting.telnet ? " (a telnet client that never answers)" : "");
    case CallerAnswer::End::NoNameInTime:
      return "refused: gave no name within " + std::to_string(greeting.timeoutMs / 1000) + " s";
    default:
      return "hung up before giving a name";
  }
}

// How a caller reached the host. A web caller's bytes cross the socket as
// they are, in CP437: the page decodes them. An SSH caller's call process
// speaks SSH on the socket and gives the door a line of its own.
enum class CallerKind { Telnet, Web, Ssh };

const char* kindName(CallerKind kind) {
  return kind == CallerKind::Web ? "web" : kind == CallerKind::Ssh ? "ssh" : "telnet";
}

const SshHostKey* sshHostKey = nullptr;  // when SSH callers are taken

// In the call's own process: the greeting, the node's files, the door.
[[noreturn]] void serveCall(const HostSettings& settings, const NodeCallState& state, int node, CallerKind kind) {
  if (kind == CallerKind::Ssh) serveSshCall(settings, *sshHostKey, state, node);
  const bool web = kind == CallerKind::Web;
  const CallerCharset charset = web ? CallerCharset::Cp437 : settings.charset;
  GreetingSettings greeting{node, settings.nodes, charset};
  greeting.silenceMs = settings.silenceSeconds * 1000;
  greeting.telnet = !web;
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
  execDoor(DoorCommand{settings.door, settings.gameDir, config, charset, hostLogDescriptor(), !web}, state.socket);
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

void refuse(int socket, CallerKind kind, const std::string& peer, const std::string& reason) {
  hostLog(std::string(kindName(kind)) + " connection from " + peer + " refused: " + reason);
  const bool busy = reason.rfind("all ", 0) == 0;
  sendToCaller(socket, busy ? "\r\nSorry, all nodes are busy. Please call again later.\r\n"
                            : "\r\nSorry, too many connections from your address. Please call again later.\r\n");
  close(socket);
}

// Closes every descriptor above standard error but the two kept (which may
// be the same, or standard error itself).
void closeAllBut(int keep, int alsoKeep) {
  unsigned next = STDERR_FILENO + 1;
  for (int fd : {std::min(keep, alsoKeep), std::max(keep, alsoKeep)}) {
    if (fd < static_cast<int>(next)) continue;
    if (fd > static_cast<int>(next)) close_range(next, static_cast<unsigned>(fd) - 1, 0);
    next = static_cast<unsigned>(fd) + 1;
  }
  close_range(next, ~0U, 0);
}

// In a call's process, right after fork: nothing of the host's but the
// caller's own socket and the log (the listeners, the web listener's
// descriptors and the other callers' sockets stay with the host).
void leaveHost(int socket) {
  closeAllBut(socket, hostLogDescriptor());
  for (int signal : {SIGINT, SIGTERM, SIGCHLD}) ::signal(signal, SIG_DFL);
  setsid();  // the terminal's Ctrl-C is the host's, not the doors'
}

// Gives a caller's socket a free node and a process of its own, the same
// for every kind of caller; state holds the caller's address.
void admit(const HostSettings& settings, NodeTable& table, int socket, NodeCallState state, CallerKind kind) {
  socket = aboveStandardDescriptors(socket);
  if (socket < 0) return;
  if (std::string reason = refusal(settings, table, state.address); !reason.empty()) {
    refuse(socket, kind, state.peer, reason);
    return;
  }
  const int node = table.freeNode();
  state.socket = socket;
  state.sinceMs = monotonicMs();
  hostLog(nodeLabel(node) + ": " + kindName(kind) + " connection from " + state.peer);
  pid_t pid = fork();
  if (pid == 0) {
    leaveHost(socket);
    serveCall(settings, state, node, kind);
  }
  if (pid < 0) {
    hostLog(nodeLabel(node) + ": cannot start the call: " + std::strerror(errno));
    close(socket);
    return;
  }
  state.process = pid;
  // Only the call's process may write SSH on the socket; it hangs up when
  // it ends.
  if (kind == CallerKind::Ssh) {
    close(state.socket);
    state.socket = -1;
  }
  table.at(node) = state;
}

void takeCall(const HostSettings& settings, int listener, NodeTable& table, CallerKind kind) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int socket = accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  if (socket < 0) return;
  NodeCallState state;
  std::string port;
  state.address = numericName(reinterpret_cast<sockaddr*>(&address), length, port);
  state.peer = withPort(state.address, port);
  admit(settings, table, socket, state, kind);
}

// The web listener's callers and its log lines, which the host writes.
void takeWebCallers(const HostSettings& settings, WebListener& web, NodeTable& table) {
  WebListener::Waiting waiting = web.takeWaiting();
  for (const std::string& line : waiting.logLines) hostLog(line);
  for (const WebListener::Caller& caller : waiting.callers) {
    NodeCallState state;
    state.address = caller.address;
    state.peer = caller.peer;
    admit(settings, table, caller.socket, state, CallerKind::Web);
  }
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
    waitForEvent(-1, -1, -1, static_cast<int>(left));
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

int serveCallers(const HostSettings& settings, int listener, WebListener* web, const SshListener* ssh) {
  installSignals();
  const int sshListener = ssh ? ssh->socket : -1;
  if (ssh) sshHostKey = &ssh->hostKey;
  hostLog("listening on " + boundAddress(listener) + " (nodes: " + std::to_string(settings.nodes) +
          ", per address: " + std::to_string(settings.perAddress) + ", game directory: " + settings.gameDir + ")");
  if (web) hostLog("web page on " + web->pageUrl());
  if (ssh)
    hostLog("ssh on " + boundAddress(sshListener) + " (host key " + ssh->hostKey.fingerprint() + " in " +
            settings.ssh.hostKeyPath + ")");
  NodeTable table(settings.nodes);
  while (!stopSignal) {
    const Ready ready = waitForEvent(listener, web ? web->readyFd() : -1, sshListener, -1);
    reapEnded(table);
    if (stopSignal) break;
    if (ready.telnet) takeCall(settings, listener, table, CallerKind::Telnet);
    if (ready.web) takeWebCallers(settings, *web, table);
    if (ready.ssh) takeCall(settings, sshListener, table, CallerKind::Ssh);
  }
  close(listener);
  if (ssh) close(sshListener);
  if (web) web->closeListener();
  stopCalls(table);
  if (web) web->stop(kWebFlushMs);
  hostLog("stopped");
  return 0;
}
