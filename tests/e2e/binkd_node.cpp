/*
 * Writes a binkd configuration into a directory and runs the binkd program on it, as a long-lived
 * server or as a poll that makes its calls and ends. Both kinds of child come from start(), which
 * puts each in a process group of its own, and both are ended through stopGroup(), which signals
 * that whole group and reaps the child. Results are strings: empty means success, anything else is
 * the reason with binkd's log attached. A pid from startPoll() has to reach endPoll(), or nobody
 * reaps it.
 */
#include "binkd_node.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "network_lab.h"
#include "support/door_process.h"

namespace {

// Bounded waits: a binkd that hangs fails the test instead of holding it.
constexpr int64_t kListenMs = 30 * 1000;
constexpr int64_t kPollMs = 60 * 1000;
constexpr int64_t kStopMs = 10 * 1000;

std::string textOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string endText(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WTERMSIG(status));
}

// Waits up to ms for the child to end, leaving it unreaped so that its
// process group stays its own; true once it has ended.
bool waitEnd(pid_t pid, int64_t ms) {
  const int64_t deadline = nowMs() + ms;
  do {
    // Zeroed because waitid with WNOHANG also returns 0 when nothing has ended; si_pid then stays
    // 0 and the test below fails.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    usleep(10 * 1000);
  } while (nowMs() < deadline);
  return false;
}

// Ends the child's process group (binkd and the sessions it forked) and
// reaps the child; returns its status.
int stopGroup(pid_t pid) {
  kill(-pid, SIGTERM);
  waitEnd(pid, kStopMs);
  // Catches sessions that outlived SIGTERM. The child is still unreaped here, so its pid, and with
  // it the group's id, cannot have passed to other processes.
  kill(-pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

// config_ is built from dir_, not from the moved-from dir, which relies on dir_ being declared
// first in the class.
BinkdNode::BinkdNode(std::string dir, const std::string& address, const std::string& name, int port,
                     const std::vector<BinkdLink>& links, BinkdPlace place)
    : dir_(std::move(dir)), config_(dir_ + "/binkd.cfg"), port_(port), place_(std::move(place)) {
  for (const char* sub : {"/in-nonsecure", "/in-partial"}) std::filesystem::create_directories(dir_ + sub);
  std::ofstream cfg(config_);
  cfg << "domain fidonet " << dir_ << "/out 2\n"
      << "address " << address << "@fidonet\n"
      << "sysname \"" << name << "\"\n"
      << "sysop \"The sysop of " << name << "\"\n"
      << "location \"Loopback\"\n"
      << "nodeinfo 115200,TCP,BINKP\n"
      << "inbound " << dir_ << "/in\n"
      << "inbound-nonsecure " << dir_ << "/in-nonsecure\n"
      << "temp-inbound " << dir_ << "/in-partial\n"
      << "listen " << place_.host << "\n"
      << "iport " << port << "\n"
      << "pid-file " << dir_ << "/binkd.pid\n"
      << "log " << dir_ << "/binkd.log\n"
      << "loglevel 4\n"
      << "conlog 0\n";
  for (const std::string& line : place_.extraConfig) cfg << line << "\n";
  for (const BinkdLink& link : links)
    cfg << "node " << link.address << "@fidonet " << link.host << ":" << link.port << " " << link.password << "\n";
}

BinkdNode::~BinkdNode() { stopServer(); }

void BinkdNode::stopServer() {
  // Without the guard, -1 would turn into kill(1, ...) and a waitpid for whichever child ends
  // first.
  if (server_ > 0) stopGroup(server_);
  server_ = -1;
}

std::string BinkdNode::program() { return PARROTONE_BINKD; }

pid_t BinkdNode::start(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{program()};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(config_);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // Codes 126 (namespace not entered) and 127 (exec failed) come back to the caller through
    // endText().
    if (!place_.netns.empty() && !enterNetworkNamespace(place_.netns)) _exit(126);
    redirectStdio(dir_ + "/binkd.out");
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    execv(argv[0].c_str(), pointers.data());
    _exit(127);
  }
  // Set on both sides of the fork, so the group exists before stopGroup() can signal it, whichever
  // process runs first.
  if (pid > 0) setpgid(pid, pid);
  return pid;
}

std::string BinkdNode::startServer() {
  server_ = start({"-s"});
  if (server_ < 0) return "cannot fork";
  const std::string listening = "listen on " + place_.host + ":" + std::to_string(port_);
  const int64_t deadline = nowMs() + kListenMs;
  while (textOf(dir_ + "/binkd.log").find(listening) == std::string::npos) {
    if (waitEnd(server_, 0)) {
      const int status = stopGroup(server_);
      server_ = -1;
      return "binkd -s ended (" + endText(status) + "): " + textOf(dir_ + "/binkd.out") + log();
    }
    // server_ stays set on this path, so stopServer() or the destructor still ends the process.
    if (nowMs() > deadline) return "binkd -s is not listening on port " + std::to_string(port_) + ": " + log();
    usleep(10 * 1000);
  }
  return {};
}

std::string BinkdNode::poll(const std::string& address) const { return endPoll(startPoll(address)); }

pid_t BinkdNode::startPoll(const std::string& address) const {
  std::vector<std::string> args{"-p"};
  if (!address.empty()) args.insert(args.end(), {"-P", address});
  return start(args);
}

std::string BinkdNode::endPoll(pid_t pid) const {
  if (pid < 0) return "cannot fork";
  // Remembered before stopGroup(), since a poll that had to be terminated might still exit with
  // code 0.
  const bool ended = waitEnd(pid, kPollMs);
  const int status = stopGroup(pid);
  if (!ended) return "binkd -p did not end: " + log();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return "binkd -p ended with " + endText(status) + ": " + textOf(dir_ + "/binkd.out") + log();
}

std::string BinkdNode::log() const { return textOf(dir_ + "/binkd.log"); }
