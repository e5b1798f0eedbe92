// Many callers playing through parrotone-host at once: each connects over
// loopback telnet, gives a name, passes the version screen, starts a game
// and repeats the digits it is shown for a few levels, then hangs up. The
// load is bounded: a fixed number of callers and digits, each wait with a
// time-out. Prints whether every digit was answered, the digit-to-lit-cell
// latency over all callers, and the CPU of the host and of all its doors.
//
//   build-rel/bench/host_load [CALLERS [DIGITS [NODES]]]   (default 200 callers, 6 digits each, 1000 nodes)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <libtelnet.h>

#include "support/door_process.h"

namespace {

int64_t nowNs() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// One caller on a telnet connection to the host.
class Caller {
 public:
  explicit Caller(int socket) : socket_(socket) {
    static const telnet_telopt_t options[] = {{TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
                                              {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                              {-1, 0, 0}};
    telnet_ = telnet_init(options, onEvent, 0, this);
  }
  ~Caller() {
    telnet_free(telnet_);
    close(socket_);
  }
  std::string received;

  void send(const std::string& keys) { telnet_send(telnet_, keys.data(), keys.size()); }
  bool readSome(int timeoutMs) {
    pollfd p{socket_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[65536];
    ssize_t n = read(socket_, buf, sizeof buf);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    telnet_recv(telnet_, buf, static_cast<size_t>(n));
    return true;
  }
  bool waitFor(const std::string& text, size_t from, int timeoutMs = 60000) {
    const int64_t end = nowNs() + int64_t{timeoutMs} * 1'000'000;
    while (received.find(text, from) == std::string::npos)
      if (closed_ || nowNs() > end) return false;
      else readSome(50);
    return true;
  }
  // Sends a key and blocks until the first bytes after it arrive: ms.
  double answerTime(char key) {
    const int64_t sent = nowNs();
    send(std::string(1, key));
    char buf[65536];
    ssize_t n;
    do n = read(socket_, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    const double ms = static_cast<double>(nowNs() - sent) / 1e6;
    if (n <= 0) return -1;
    telnet_recv(telnet_, buf, static_cast<size_t>(n));
    return ms;
  }

 private:
  static void onEvent(telnet_t*, telnet_event_t* event, void* user) {
    auto* caller = static_cast<Caller*>(user);
    if (event->type == TELNET_EV_DATA) caller->received.append(event->data.buffer, event->data.size);
    if (event->type == TELNET_EV_SEND) ::send(caller->socket_, event->data.buffer, event->data.size, MSG_NOSIGNAL);
  }
  int socket_;
  bool closed_ = false;
  telnet_t* telnet_;
};

std::vector<char> litDigits(const std::string& s, size_t from, size_t to) {
  std::vector<char> digits;
  for (size_t at = s.find("41m", from); at != std::string::npos && at < to; at = s.find("41m", at + 1))
    if (at + 3 < s.size() && s[at + 3] >= '1' && s[at + 3] <= '9') digits.push_back(s[at + 3]);
  return digits;
}

struct Tally {
  std::mutex lock;
  std::vector<double> latenciesMs;
  std::atomic<int> digitsSent{0}, digitsAnswered{0}, callersDone{0}, callersFailed{0};
  std::vector<std::string> failures;
};

void fail(Tally& tally, int id, const char* why) {
  ++tally.callersFailed;
  std::lock_guard<std::mutex> guard(tally.lock);
  if (tally.failures.size() < 5) tally.failures.push_back("caller " + std::to_string(id) + ": " + why);
}

void playThroughHost(int port, int id, int digits, Tally& tally) {
  int socket = -1;
  for (int attempt = 0; attempt < 200 && socket < 0; ++attempt)
    if ((socket = connectLoopback(port)) < 0) usleep(20000);
  if (socket < 0) return fail(tally, id, "cannot connect");
  Caller caller(socket);
  if (!caller.waitFor("What is your name? ", 0)) return fail(tally, id, "no name prompt");
  caller.send("Load Caller " + std::to_string(id) + "\r");
  if (!caller.waitFor("Harbor Softlabs", 0)) return fail(tally, id, "no version screen");
  caller.send("\r");
  if (!caller.waitFor("\x1b[16;30H(", 0)) return fail(tally, id, "no menu");
  caller.send("4");
  size_t scan = 0;
  int played = 0;
  while (played < digits) {
    if (!caller.waitFor("(Your Turn)", scan, 120000)) return fail(tally, id, "no turn");
    const size_t yourTurn = caller.received.find("(Your Turn)", scan);
    const size_t computerTurn = caller.received.rfind("(Computer's Turn)", yourTurn);
    scan = yourTurn + 1;
    for (char d : litDigits(caller.received, computerTurn, yourTurn)) {
      const size_t before = caller.received.size();
      ++tally.digitsSent;
      const double ms = caller.answerTime(d);
      const std::string lit = std::string("41m") + d;
      if (ms < 0 || !caller.waitFor(lit, before)) return fail(tally, id, "digit not answered");
      ++tally.digitsAnswered;
      {
        std::lock_guard<std::mutex> guard(tally.lock);
        tally.latenciesMs.push_back(ms);
      }
      if (!caller.waitFor("40m ", caller.received.find(lit, before))) return fail(tally, id, "cell not dark again");
      if (++played == digits) break;
    }
  }
  ++tally.callersDone;
}

std::string procFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// utime, stime, cutime and cstime of /proc/PID/stat, in seconds.
std::vector<double> cpuTimes(pid_t pid) {
  const std::string stat = procFile(pid, "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<double> times;
  std::string field;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (int i = 3; i <= 17 && fields >> field; ++i)
    if (i >= 14) times.push_back(std::stod(field) / tick);
  return times.size() == 4 ? times : std::vector<double>{0, 0, 0, 0};
}

int runningChildren(pid_t parent) {
  const std::string path = "task/" + std::to_string(parent) + "/children";
  std::istringstream children(procFile(parent, path.c_str()));
  int n = 0;
  std::string pid;
  while (children >> pid) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int callers = argc > 1 ? std::atoi(argv[1]) : 200;
  const int digits = argc > 2 ? std::atoi(argv[2]) : 6;
  const int nodes = argc > 3 ? std::atoi(argv[3]) : 1000;
  signal(SIGPIPE, SIG_IGN);
  char templ[] = "/tmp/parrotone-host-load-XXXXXX";
  const std::string dir = mkdtemp(templ);
  const int port = freeLoopbackPort();
  pid_t host = fork();
  if (host == 0) {
    redirectStdio(dir + "/host.log");
    const std::string listen = "--listen=127.0.0.1:" + std::to_string(port);
    const std::string nodesOption = "--nodes=" + std::to_string(nodes);
    const std::string door = std::string("--door=") + PARROTONE_BINARY;
    const std::string gameDir = "--dir=" + dir;
    execl(PARROTONE_HOST_BINARY, "parrotone-host", listen.c_str(), nodesOption.c_str(), door.c_str(),
          gameDir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Tally tally;
  const int64_t started = nowNs();
  std::vector<std::thread> threads;
  for (int i = 1; i <= callers; ++i) threads.emplace_back(playThroughHost, port, i, digits, std::ref(tally));
  for (std::thread& t : threads) t.join();
  const double wallS = static_cast<double>(nowNs() - started) / 1e9;
  // Every caller has hung up: wait for the host to reap its doors.
  for (int i = 0; i < 100 && runningChildren(host) > 0; ++i) usleep(100000);
  const std::vector<double> cpu = cpuTimes(host);
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  std::system(("rm -rf '" + dir + "'").c_str());

  std::vector<double>& ms = tally.latenciesMs;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms.empty() ? 0 : ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))]; };
  std::printf("%d callers through parrotone-host (--nodes=%d), %d digits each, %.1f s:\n", callers, nodes, digits, wallS);
  std::printf("  callers who played to the end: %d, failed: %d\n", tally.callersDone.load(), tally.callersFailed.load());
  for (const std::string& why : tally.failures) std::printf("    %s\n", why.c_str());
  std::printf("  digits answered: %d of %d sent\n", tally.digitsAnswered.load(), tally.digitsSent.load());
  std::printf("  digit to lit cell: median %.3f ms, p99 %.3f ms, max %.3f ms\n", at(0.5), at(0.99),
              ms.empty() ? 0 : ms.back());
  std::printf("  CPU: host %.2f s, all doors %.2f s (%.1f ms a door), %.2f %% of one core over the run\n",
              cpu[0] + cpu[1], cpu[2] + cpu[3], callers ? (cpu[2] + cpu[3]) * 1000 / callers : 0,
              (cpu[0] + cpu[1] + cpu[2] + cpu[3]) * 100 / wallS);
  return tally.callersFailed.load() == 0 ? 0 : 1;
}
