/*
 * Builds a network of Linux namespaces joined by a bridge, and cuts, heals or slows its links, by
 * running ip, sysctl, nft and tc as child processes. Every command goes through run, whose empty
 * result means success, so setUp goes on only while the error string is empty. Each namespace is
 * noted in a fixed table before it is made and blanked there after it is deleted, which lets the
 * signal handler remove what the destructor did not reach. Namespaces that outlive both are found
 * by the process id in their names when the next lab is constructed.
 */
#include "network_lab.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kPrefix = "parrotone-lab-";
constexpr size_t kMostNamespaces = 16;

// The namespaces to remove when a signal ends the process: fixed buffers,
// for the handler may not allocate.
char pending[kMostNamespaces][96];
// The handler can interrupt the code at any point, so the count has a type that is read and
// written in one piece.
volatile sig_atomic_t pendingCount = 0;

// A named namespace is a mount on a file in /run/netns, so both must go. The lazy unmount works
// even while the mount is busy, and neither call allocates.
void removeNamespaceMount(const char* path) {
  umount2(path, MNT_DETACH);
  unlink(path);
}

void removeOnSignal(int sig) {
  for (sig_atomic_t i = 0; i < pendingCount; ++i)
    if (pending[i][0] != '\0') removeNamespaceMount(pending[i]);
  // With the default action restored, raising the signal again ends the process by that same
  // signal, so its parent sees the true cause.
  signal(sig, SIG_DFL);
  raise(sig);
}

// The count goes up only after the path is copied, so the handler never meets a half-written
// entry. A path that finds no slot, or is longer than 95 characters, is not noted.
void rememberForSignals(const std::string& path) {
  if (pendingCount >= static_cast<sig_atomic_t>(kMostNamespaces) || path.size() >= sizeof pending[0]) return;
  std::strcpy(pending[pendingCount], path.c_str());
  pendingCount = pendingCount + 1;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV}) signal(sig, removeOnSignal);
}

void forgetForSignals(const std::string& path) {
  for (sig_atomic_t i = 0; i < pendingCount; ++i)
    if (path == pending[i]) pending[i][0] = '\0';
}

// Runs argv (in the namespace at netns, when given) and returns empty when
// it ended with 0, else its output and end.
std::string run(const std::vector<std::string>& argv, const std::string& netns = "") {
  int out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the command; the copies dup2 makes on 1
  // and 2 lack the flag and stay open.
  if (pipe2(out, O_CLOEXEC) != 0) return "pipe: " + std::string(std::strerror(errno));
  const pid_t pid = fork();
  if (pid == 0) {
    // As in a shell, 126 tells that the command could not be started here and 127 that exec
    // failed.
    if (!netns.empty() && !enterNetworkNamespace(netns)) _exit(126);
    dup2(out[1], 1);
    dup2(out[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent's copy of the write end must go, or read would never see the end of the output.
  close(out[1]);
  std::string output;
  char buffer[512];
  // The pipe is emptied before waitpid: a command that writes more than the pipe holds would
  // otherwise block and never end.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  std::string command;
  for (const std::string& a : argv) command += (command.empty() ? "" : " ") + a;
  return command + ": " + (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status)) : "signal") +
         (output.empty() ? "" : ": " + output);
}

// Namespaces that labs of processes now gone left.
void removeLeftNamespaces() {
  DIR* dir = opendir("/run/netns");
  if (dir == nullptr) return;
  std::vector<std::string> left;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(kPrefix, 0) != 0) continue;
    // atol stops at the dash after the number: "parrotone-lab-4711-switch" gives 4711.
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + std::strlen(kPrefix)));
    // Signal 0 only asks whether the process exists. EPERM means it is alive under another user,
    // so only ESRCH counts as gone.
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) left.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : left) run({"ip", "netns", "delete", name});
}

}  // namespace

bool enterNetworkNamespace(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool entered = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  // The setting survives the exec of an ordinary program, so it can be made here, ahead of it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  return entered;
}

NetworkLab::NetworkLab(size_t hosts) {
  removeLeftNamespaces();
  error_ = setUp(hosts);
}

NetworkLab::~NetworkLab() {
  for (const std::string& name : names_) {
    run({"ip", "netns", "delete", name});
    forgetForSignals("/run/netns/" + name);
  }
}

// For two hosts and process 4711 the names end in 4711-0, 4711-1 and 4711-switch. The switch comes
// last, so a host's number is also its index in names_.
std::string NetworkLab::setUp(size_t hosts) {
  if (geteuid() != 0) return "network namespaces need root (CI runs the tests as root)";
  const std::string stem = kPrefix + std::to_string(getpid()) + "-";
  for (size_t i = 0; i <= hosts; ++i) {
    const std::string name = stem + (i == hosts ? "switch" : std::to_string(i));
    rememberForSignals("/run/netns/" + name);
    if (std::string e = run({"ip", "netns", "add", name}); !e.empty()) return e;
    names_.push_back(name);
  }
  const size_t sw = hosts;
  auto inSwitch = [&](const std::vector<std::string>& argv) { return runIn(sw, argv); };
  std::string e = inSwitch({"ip", "link", "add", "br0", "type", "bridge"});
  if (e.empty()) e = inSwitch({"ip", "link", "set", "br0", "up"});
  for (size_t i = 0; e.empty() && i < hosts; ++i) {
    const std::string port = "v" + std::to_string(i);
    // The peer is created straight inside the host's namespace, so no interface appears in this
    // process's own. Host 0 gets eth0, with v0 as its port on the bridge.
    e = inSwitch({"ip", "link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", names_[i]});
    if (e.empty()) e = inSwitch({"ip", "link", "set", port, "master", "br0", "up"});
    if (e.empty()) e = runIn(i, {"ip", "addr", "add", host(i) + "/24", "dev", "eth0"});
    if (e.empty()) e = runIn(i, {"ip", "link", "set", "eth0", "up"});
    if (e.empty()) e = runIn(i, {"ip", "link", "set", "lo", "up"});
    // A call into a cut link fails after two SYNs (3 s), not the seven
    // (two minutes) of the default: this namespace's setting alone.
    if (e.empty()) e = runIn(i, {"sysctl", "-qw", "net.ipv4.tcp_syn_retries=1"});
  }
  return e;
}

std::string NetworkLab::runIn(size_t i, const std::vector<std::string>& argv) const {
  return run(argv, netnsPath(i));
}

// The link itself stays up and packets vanish silently in both directions, so peers run into
// timeouts, not refusals. Loopback traffic is untouched.
std::string NetworkLab::cutOff(size_t i) const {
  return runIn(i, {"nft", "add table inet parrotone_cut; "
                          "add chain inet parrotone_cut in { type filter hook input priority 0; policy accept; }; "
                          "add chain inet parrotone_cut out { type filter hook output priority 0; policy accept; }; "
                          "add rule inet parrotone_cut in iifname eth0 drop; "
                          "add rule inet parrotone_cut out oifname eth0 drop"});
}

std::string NetworkLab::heal(size_t i) const { return runIn(i, {"nft", "delete table inet parrotone_cut"}); }

std::string NetworkLab::slow(size_t i, const std::string& rate) const {
  // A tbf queue limits only what leaves its device, so each way needs its own: eth0 for what the
  // host sends, the switch's port for what it receives.
  const size_t sw = names_.size() - 1;
  const std::string port = "v" + std::to_string(i);
  if (rate.empty()) {
    // Both limits are lifted even if the first removal fails; the first error is the one returned.
    std::string e = runIn(i, {"tc", "qdisc", "del", "dev", "eth0", "root"});
    const std::string other = runIn(sw, {"tc", "qdisc", "del", "dev", port, "root"});
    return e.empty() ? other : e;
  }
  const std::vector<std::string> shape = {"root", "tbf", "rate", rate, "burst", "4kb", "latency", "2s"};
  auto add = [&](size_t ns, const std::string& dev) {
    std::vector<std::string> argv = {"tc", "qdisc", "add", "dev", dev};
    argv.insert(argv.end(), shape.begin(), shape.end());
    return runIn(ns, argv);
  };
  std::string e = add(i, "eth0");
  return e.empty() ? add(sw, port) : e;
}
