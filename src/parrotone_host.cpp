// parrotone-host: a telnet game host for a sysop without a BBS. It listens
// on a TCP port, asks each caller for a name, writes a DOOR32.SYS into a
// node directory of its own and starts one door per caller on that
// connection. All doors run in one game directory and share SCORES.DAT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/caller_name.h"
#include "host/door_launch.h"
#include "host/node_files.h"
#include "host/option_arg.h"

namespace {

constexpr int kMaxNodes = 99;
constexpr int kMaxMinutes = 1440;
constexpr size_t kMaxGameDirLength = 200;  // the door's paths hold 255 characters
constexpr size_t kMaxSiteTextLength = 60;
constexpr int kPollMs = 500;
constexpr int kShutdownWaitMs = 5000;

const char* const kUsage =
    "usage: parrotone-host [options]\n"
    "\n"
    "  --listen=[ADDR:]PORT   where callers connect (default 127.0.0.1:2323; port 0\n"
    "                         picks a free one)\n"
    "  --nodes=N              callers who can play at once, 1-99 (default 4)\n"
    "  --door=PATH            the door program (default: parrotone beside this program)\n"
    "  --dir=DIR              the game directory: SCORES.DAT and nodes/ (default: .)\n"
    "  --charset=cp437|utf8   what the callers' terminals speak (default cp437)\n"
    "  --bbs-name=TEXT        the BBS name the door shows (default Parrotone)\n"
    "  --sysop=TEXT           the sysop name the door shows (default Sysop)\n"
    "  --minutes=N            each caller's time limit (default 60)\n"
    "  --help                 show this text\n";

struct Settings {
  std::string address = "127.0.0.1";
  std::string port = "2323";
  int nodes = 4;
  std::string door;
  std::string gameDir = ".";
  CallerCharset charset = CallerCharset::Cp437;
  std::string bbsName = "Parrotone";
  std::string sysopName = "Sysop";
  int minutes = 60;
};

volatile sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "parrotone-host: %s\n", message.c_str());
  std::exit(2);
}

bool parseNumber(const std::string& text, int low, int high, int& out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

// Texts that go into the door's configuration file: one line each.
bool plainText(const std::string& text) {
  if (text.empty() || text.size() > kMaxSiteTextLength) return false;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

void parseListen(const std::string& value, Settings& settings) {
  size_t colon = value.rfind(':');
  std::string port = colon == std::string::npos ? value : value.substr(colon + 1);
  int number;
  if (!parseNumber(port, 0, 65535, number)) fail("--listen=" + value + ": expected [ADDR:]PORT");
  settings.port = port;
  if (colon != std::string::npos) {
    std::string address = value.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
      address = address.substr(1, address.size() - 2);
    if (address.empty()) fail("--listen=" + value + ": expected [ADDR:]PORT");
    settings.address = address;
  }
}

void parseOption(const std::string& arg, Settings& settings) {
  const OptionArg option = readOption(arg, kUsage);
  const std::string& name = option.name;
  const std::string& value = option.value;
  if (!option.hasValue) fail(arg + ": unknown option (see --help)");
  if (name == "--listen") return parseListen(value, settings);
  if (name == "--nodes") {
    if (!parseNumber(value, 1, kMaxNodes, settings.nodes)) fail(arg + ": expected 1-99");
    return;
  }
  if (name == "--minutes") {
    if (!parseNumber(value, 1, kMaxMinutes, settings.minutes)) fail(arg + ": expected 1-1440");
    return;
  }
  if (name == "--door" && !value.empty()) {
    settings.door = value;
    return;
  }
  if (name == "--dir" && !value.empty()) {
    settings.gameDir = value;
    return;
  }
  if (name == "--charset") {
    if (value != "cp437" && value != "utf8") fail(arg + ": expected cp437 or utf8");
    settings.charset = value == "utf8" ? CallerCharset::Utf8 : CallerCharset::Cp437;
    return;
  }
  if (name == "--bbs-name" || name == "--sysop") {
    if (!plainText(value)) fail(arg + ": expected 1-60 printable characters");
    (name == "--sysop" ? settings.sysopName : settings.bbsName) = value;
    return;
  }
  fail(arg + ": unknown option (see --help)");
}

std::string besideThisProgram(const char* name) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + name;
}

// The game directory as an absolute path the door can take whole.
std::string absoluteGameDir(const std::string& dir) {
  char resolved[PATH_MAX];
  if (!realpath(dir.c_str(), resolved)) fail(dir + ": " + std::strerror(errno));
  std::string path = resolved;
  if (path.size() > kMaxGameDirLength) fail(dir + ": the path is too long for the door");
  if (path.find('\\') != std::string::npos) fail(dir + ": the door cannot take a path with a backslash");
  return path;
}

Settings parseSettings(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) parseOption(argv[i], settings);
  if (settings.door.empty()) settings.door = besideThisProgram("parrotone");
  if (access(settings.door.c_str(), X_OK) != 0) fail(settings.door + ": " + std::strerror(errno));
  settings.gameDir = absoluteGameDir(settings.gameDir);
  return settings;
}

int listenOn(const Settings& settings) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int r = getaddrinfo(settings.address.c_str(), settings.port.c_str(), &hints, &found);
  if (r != 0) fail(settings.address + ": " + gai_strerror(r));
  std::string error = "no address";
  int listener = -1;
  for (addrinfo* ai = found; ai && listener < 0; ai = ai->ai_next) {
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    int on = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd >= 0 && bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && listen(fd, 16) == 0) {
      listener = fd;
    } else {
      error = std::strerror(errno);
      if (fd >= 0) close(fd);
    }
  }
  freeaddrinfo(found);
  if (listener < 0) fail("cannot listen on " + settings.address + ":" + settings.port + ": " + error);
  return listener;
}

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

// In the call's own process: the greeting, the node's files, the door.
[[noreturn]] void serveCall(const Settings& settings, int socket, int node) {
  GreetingSettings greeting{node, settings.nodes, settings.charset};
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
  execDoor(DoorCommand{settings.door, settings.gameDir, config, settings.charset}, socket);
}

// Keeps the caller's socket clear of standard input, output and error,
// which the door's process sets up anew.
int aboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

void takeCall(const Settings& settings, int listener, NodeTable& table) {
  int socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (socket < 0) return;
  socket = aboveStandardDescriptors(socket);
  if (socket < 0) return;
  table.reap();
  int node = table.freeNode();
  if (node == 0) {
    sendToCaller(socket, "\r\nSorry, all nodes are busy. Please call again later.\r\n");
    close(socket);
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(listener);
    setsid();  // the terminal's Ctrl-C is the host's, not the doors'
    serveCall(settings, socket, node);
  }
  if (pid > 0) table.doors[static_cast<size_t>(node)] = pid;
  close(socket);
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

int main(int argc, char** argv) {
  Settings settings = parseSettings(argc, argv);
  int listener = listenOn(settings);
  installSignals();
  std::printf("parrotone-host: listening on %s (nodes: %d, game directory: %s)\n",
              boundAddress(listener).c_str(), settings.nodes, settings.gameDir.c_str());
  std::fflush(stdout);
  NodeTable table(settings.nodes);
  while (!stopRequested) {
    table.reap();
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, kPollMs) > 0 && (p.revents & POLLIN)) takeCall(settings, listener, table);
  }
  close(listener);
  stopDoors(table);
  return 0;
}
