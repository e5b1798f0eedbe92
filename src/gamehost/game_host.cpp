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
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/monotonic_clock.h"
#include "gamehost/accept_backoff.h"
#include "gamehost/caller_name.h"
#include "gamehost/door_launch.h"
#include "gamehost/host_log.h"
#include "gamehost/node_files.h"
#include "gamehost/node_table.h"
#include "gamehost/rlogin_caller.h"
#include "gamehost/ssh_call.h"
#include "host/lines/caller_charset.h"
#include "host/lines/terminal_charset.h"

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

// Waits up to timeoutMs (-1: no limit) for a signal, or for a caller at
// one of the descriptors (-1: not watched); says which have callers.
std::vector<bool> waitForEvent(const std::vector<int>& watched, int timeoutMs) {
  std::vector<pollfd> fds{{wakeRead, POLLIN, 0}};
  for (int fd : watched) fds.push_back({fd, POLLIN, 0});
  std::vector<bool> ready(watched.size(), false);
  if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return ready;
  if (fds[0].revents & POLLIN) {
    char drain[64];
    while (read(wakeRead, drain, sizeof drain) > 0) {
    }
  }
  for (size_t i = 0; i < watched.size(); ++i) ready[i] = (fds[i + 1].revents & POLLIN) != 0;
  return ready;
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
enum class CallerKind { Telnet, Web, Rlogin, Ssh };

const char* kindName(CallerKind kind) {
  switch (kind) {
    case CallerKind::Web: return "web";
    case CallerKind::Rlogin: return "rlogin";
    case CallerKind::Ssh: return "ssh";
    default: return "telnet";
  }
}

const SshHostKey* sshHostKey = nullptr;  // when SSH callers are taken
WebListener* webListener = nullptr;      // when web callers are taken

// Who plays, as the greeting or the handshake found out.
struct Player {
  std::string name;     // CP437
  std::string bbsTag;   // the BBS that linked the caller in, or empty
  CharsetChoice charset;
};

Player greetedPlayer(const HostSettings& settings, const NodeCallState& state, int node, CallerKind kind) {
  const bool web = kind == CallerKind::Web;
  GreetingSettings greeting{node, settings.nodes, web ? CallerCharset::Cp437 : settings.charset};
  greeting.silenceMs = settings.silenceSeconds * 1000;
  greeting.telnet = !web;
  CallerAnswer answer = askCallerName(state.socket, greeting);
  if (answer.end != CallerAnswer::End::Named) {
    hostLog(nodeLabel(node) + ": " + state.peer + " " + whyNoName(answer.end, greeting));
    _exit(0);
  }
  if (web) return {answer.name, {}, {CallerCharset::Cp437, "CP437 for the web page"}};
  return {answer.name, {}, settings.charset == CallerCharset::Auto ? answer.charset : charsetForCaller(settings.charset, "")};
}

Player rloginPlayer(const HostSettings& settings, const NodeCallState& state, int node) {
  RloginCaller caller = takeRloginCaller(state.socket, settings.rlogin.keys.get(), settings.silenceSeconds * 1000);
  if (caller.end != RloginCaller::End::Named) {
    hostLog(nodeLabel(node) + ": " + state.peer + (caller.tag.empty() ? "" : " [" + caller.tag + "]") + " " + caller.why);
    _exit(0);
  }
  const CharsetChoice charset = charsetForCaller(settings.charset, caller.terminalType);
  return {caller.name, caller.tag, charset};
}

// In the call's own process: the greeting or handshake, the node's files,
// the door.
[[noreturn]] void serveCall(const HostSettings& settings, const NodeCallState& state, int node, CallerKind kind) {
  if (kind == CallerKind::Ssh) serveSshCall(settings, *sshHostKey, state, node);
  const Player player =
      kind == CallerKind::Rlogin ? rloginPlayer(settings, state, node) : greetedPlayer(settings, state, node, kind);
  NodeSite site{settings.gameDir, player.bbsTag.empty() ? settings.bbsName : player.bbsTag, settings.sysopName};
  NodeCall call{node, state.socket, player.name, settings.minutes};
  std::string error;
  std::string config = writeNodeFiles(site, call, error);
  if (config.empty()) {
    hostLog(nodeLabel(node) + ": " + error);
    sendToCaller(state.socket, "\r\nSorry, the game could not be started.\r\n");
    _exit(1);
  }
  hostLog(nodeLabel(node) + ": " + state.peer + " plays as \"" + inUtf8(player.name) + "\"" +
          (player.bbsTag.empty() ? "" : " for BBS [" + player.bbsTag + "]") + ", " + player.charset.reason);
  DoorCommand door{settings.door, settings.gameDir, config, player.charset.charset, hostLogDescriptor()};
  door.telnet = kind == CallerKind::Telnet;
  door.rlogin = kind == CallerKind::Rlogin;
  door.node = node;
  execDoor(door, state.socket);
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
  clearDoorStarted(node);
  pid_t pid = webListener ? webListener->forkParked() : fork();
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

// A TCP listener of one kind of caller, with its own back-off for when
// descriptors run out.
struct CallerListener {
  int socket;
  CallerKind kind;
  AcceptBackoff backoff;
};

void takeCall(const HostSettings& settings, CallerListener& listener, NodeTable& table) {
  AcceptBackoff& backoff = listener.backoff;
  const CallerKind kind = listener.kind;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int socket = accept4(listener.socket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  if (socket < 0) {
    if (std::string line = backoff.failed(errno, monotonicMs()); !line.empty()) hostLog(line);
    return;
  }
  backoff.accepted();
  NodeCallState state;
  std::string port;
  state.address = numericName(reinterpret_cast<sockaddr*>(&address), length, port);
  state.peer = withPort(state.address, port);
  // RLogin carries no password: only the allowed addresses get as far as a node.
  if (kind == CallerKind::Rlogin && !rloginAllows(settings.rlogin, reinterpret_cast<sockaddr*>(&address))) {
    hostLog("rlogin connection from " + state.peer + " refused: the address is not in --rlogin-allow");
    close(socket);
    return;
  }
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
    const bool doorRan = doorStarted(node) || !WIFEXITED(status);
    hostLog(nodeLabel(node) + ": call from " + call.peer + " ended, " + (doorRan ? endOf(status) + ", " : "") +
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
    waitForEvent({}, static_cast<int>(left));
    reapEnded(table);
  }
}

// Tells each caller, hangs up each door (the door ends through its exit
// procedure) and gives them kStopGraceMs before the rest are killed.
void stopCalls(NodeTable& table) {
  const int busy = table.busyNodes();
  hostLog(std::string("stopping on SIG") + sigabbrev_np(stopSignal) + ": " + std::to_string(busy) +
          (busy == 1 ? " call" : " calls") + " to end");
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

// The poll's descriptors: each listener's socket while it is not paused,
// then the web listener's; and how long the poll may wait.
std::vector<int> watchedDescriptors(const std::vector<CallerListener>& listeners, const WebListener* web,
                                    int64_t now, int& timeoutMs) {
  std::vector<int> watched;
  timeoutMs = -1;
  for (const CallerListener& listener : listeners) {
    watched.push_back(listener.backoff.watchedFd(listener.socket, now));
    const int wait = listener.backoff.waitMs(now);
    if (wait >= 0 && (timeoutMs < 0 || wait < timeoutMs)) timeoutMs = wait;
  }
  watched.push_back(web ? web->readyFd() : -1);
  return watched;
}

int serveCallers(const HostSettings& settings, const HostListeners& listeners) {
  installSignals();
  WebListener* web = listeners.web;
  webListener = web;
  hostLog("listening on " + boundAddress(listeners.telnet) + " (nodes: " + std::to_string(settings.nodes) +
          ", per address: " + std::to_string(settings.perAddress) + ", game directory: " + settings.gameDir + ")");
  if (web) hostLog("web page on " + web->pageUrl());
  std::vector<CallerListener> tcp{{listeners.telnet, CallerKind::Telnet, AcceptBackoff("telnet")}};
  if (listeners.rlogin >= 0) {
    hostLog("rlogin on " + boundAddress(listeners.rlogin));
    tcp.push_back({listeners.rlogin, CallerKind::Rlogin, AcceptBackoff("rlogin")});
  }
  if (const SshListener* ssh = listeners.ssh) {
    sshHostKey = &ssh->hostKey;
    hostLog("ssh on " + boundAddress(ssh->socket) + " (host key " + ssh->hostKey.fingerprint() + " in " +
            settings.ssh.hostKeyPath + ")");
    tcp.push_back({ssh->socket, CallerKind::Ssh, AcceptBackoff("ssh")});
  }
  NodeTable table(settings.nodes);
  shareDoorStartedFlags(settings.nodes);
  while (!stopSignal) {
    int timeoutMs = -1;
    const std::vector<int> watched = watchedDescriptors(tcp, web, monotonicMs(), timeoutMs);
    const std::vector<bool> ready = waitForEvent(watched, timeoutMs);
    const int busy = table.busyNodes();
    reapEnded(table);
    if (table.busyNodes() < busy)  // their sockets are closed
      for (CallerListener& listener : tcp) listener.backoff.resume();
    if (stopSignal) break;
    for (size_t i = 0; i < tcp.size(); ++i)
      if (ready[i]) takeCall(settings, tcp[i], table);
    if (ready.back()) takeWebCallers(settings, *web, table);
  }
  for (const CallerListener& listener : tcp) close(listener.socket);
  if (web) web->closeListener();
  stopCalls(table);
  if (web) web->stop(kWebFlushMs);
  hostLog("stopped");
  return 0;
}
