// Many callers playing through parrotone-host at once: each connects over
// loopback from an address of its own (the host takes two calls at once
// from one address), by telnet (and gives a name) or by RLogin (the
// handshake names it), passes the version screen, starts a game and
// repeats the digits it is shown for a few levels, then hangs up. Each kind
// of caller plays in a round of its own against the same host. The load is
// bounded: a fixed number of callers and digits, each wait with a time-out.
// Prints for each kind whether every digit was answered, the
// digit-to-lit-cell latency over all callers, and the CPU of the host and
// of its doors per caller.
//
// All callers are played by one thread over epoll, at a real-time priority
// where it may (the host and its doors are not): the latency is the doors'
// and the machine's, not the waking of a client thread per caller. The
// client's own time over each batch of ready callers is printed beside it.
//
// A caller presses each digit a random time of up to THINK_MS after the
// last cell went dark, as a person does; 0 presses it at once, right when
// every door whose cell was lit wakes at the turn of the second.
//
//   build-rel/bench/host_load [CALLERS [DIGITS [NODES [THINK_MS]]]]
//   (default 200 callers of each kind, 6 digits each, 1000 nodes, 300 ms)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <libtelnet.h>

#include "support/door_process.h"

namespace {

int64_t nowNs() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int kStageTimeoutMs = 60000;
constexpr int kTurnTimeoutMs = 120000;

std::vector<char> litDigits(const std::string& s, size_t from, size_t to) {
  std::vector<char> digits;
  for (size_t at = s.find("41m", from); at != std::string::npos && at < to; at = s.find("41m", at + 1))
    if (at + 3 < s.size() && s[at + 3] >= '1' && s[at + 3] <= '9') digits.push_back(s[at + 3]);
  return digits;
}

struct Tally {
  std::vector<double> latenciesMs;
  std::vector<double> passesMs;  // the client's own time over each batch of ready callers
  int digitsSent = 0, digitsAnswered = 0, callersDone = 0, callersFailed = 0;
  std::vector<std::string> failures;
};

// A socket connected to the host from 127.0.x.y, one address per caller id.
int connectFrom(int id, int port) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000000u | static_cast<uint32_t>(id / 250) << 8 | static_cast<uint32_t>(id % 250 + 2));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      return fd;
    }
    if (fd >= 0) close(fd);
    usleep(20000);
  }
  return -1;
}

// How a kind of caller reaches the host: its port, and whether it speaks
// telnet (and gives its name at the prompt) or RLogin (whose handshake
// names it, and after which the bytes cross as they are).
struct CallerKind {
  const char* name;
  int port;
  bool rlogin;
};

// One caller on a connection to the host, moved on by what arrives.
class Caller {
 public:
  Caller(int id, const CallerKind& kind, int digits, int thinkMs, Tally& tally)
      : id_(id), kind_(kind), digits_(digits), thinkMs_(thinkMs), tally_(tally), thinking_(static_cast<uint32_t>(id)) {
    static const telnet_telopt_t options[] = {{TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
                                              {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                              {-1, 0, 0}};
    telnet_ = telnet_init(options, onEvent, 0, this);
  }
  ~Caller() {
    telnet_free(telnet_);
    if (socket_ >= 0) close(socket_);
  }

  bool connect() {
    socket_ = connectFrom(id_, kind_.port);
    if (socket_ < 0) return fail("cannot connect");
    expect(kStageTimeoutMs);
    if (kind_.rlogin) {
      const std::string handshake = std::string(2, '\0') + "Load Caller " + std::to_string(id_) + '\0' + "ansi/38400" + '\0';
      ::send(socket_, handshake.data(), handshake.size(), MSG_NOSIGNAL);
      stage_ = Stage::VersionScreen;
    }
    return true;
  }
  int socket() const { return socket_; }
  bool finished() const { return stage_ == Stage::Done || stage_ == Stage::Failed; }
  bool awaitingAnswer() const { return sentNs_ != 0; }

  // Reads what arrived by the moment epoll reported it, and acts on it.
  void readable(int64_t reportedNs) {
    char buf[65536];
    for (;;) {
      ssize_t n = read(socket_, buf, sizeof buf);
      if (n > 0) {
        if (sentNs_ != 0) {
          tally_.latenciesMs.push_back(static_cast<double>(reportedNs - sentNs_) / 1e6);
          sentNs_ = 0;
        }
        if (kind_.rlogin)
          received_.append(buf, static_cast<size_t>(n));
        else
          telnet_recv(telnet_, buf, static_cast<size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) closed_ = true;
      break;
    }
    advance();
  }
  // Presses the digit it has thought about long enough; fails a stage that
  // has waited too long.
  void checkTime() {
    if (keyAtNs_ != 0 && nowNs() >= keyAtNs_) {
      keyAtNs_ = 0;
      sendDigit();
    }
    if (!finished() && nowNs() > deadlineNs_) fail(stageFailure());
  }

 private:
  enum class Stage { Name, VersionScreen, Menu, Turn, Thinking, LitCell, DarkCell, Done, Failed };

  void advance() {
    for (;;) {
      if (finished()) return;
      if (closed_) {
        fail(stageFailure());
        return;
      }
      if (!step()) return;
    }
  }
  // Takes the next step when what it waits for has arrived.
  bool step() {
    switch (stage_) {
      case Stage::Name:
        return when("What is your name? ", 0, [&] { sendKeys("Load Caller " + std::to_string(id_) + "\r"); },
                    Stage::VersionScreen);
      case Stage::VersionScreen:
        return when("Harbor Softlabs", 0, [&] { sendKeys("\r"); }, Stage::Menu);
      case Stage::Menu:
        return when("\x1b[16;30H(", 0, [&] { sendKeys("4"); }, Stage::Turn);
      case Stage::Turn: {
        const size_t yourTurn = received_.find("(Your Turn)", scan_);
        if (yourTurn == std::string::npos) return false;
        const size_t computerTurn = received_.rfind("(Computer's Turn)", yourTurn);
        scan_ = yourTurn + 1;
        shown_ = litDigits(received_, computerTurn, yourTurn);
        next_ = 0;
        if (shown_.empty()) return true;
        think();
        return true;
      }
      case Stage::LitCell: {
        const size_t lit = received_.find(std::string("41m") + shown_[next_], before_);
        if (lit == std::string::npos) return false;
        ++tally_.digitsAnswered;
        litAt_ = lit;
        stage_ = Stage::DarkCell;
        return true;
      }
      case Stage::DarkCell:
        if (received_.find("40m ", litAt_) == std::string::npos) return false;
        if (++played_ == digits_) {
          ++tally_.callersDone;
          stage_ = Stage::Done;
          close(socket_);
          socket_ = -1;
        } else if (++next_ < shown_.size()) {
          think();
        } else {
          stage_ = Stage::Turn;
          expect(kTurnTimeoutMs);
        }
        return true;
      case Stage::Thinking:
      case Stage::Done:
      case Stage::Failed:
        return false;
    }
    return false;
  }
  template <typename Action>
  bool when(const char* text, size_t from, Action action, Stage next) {
    if (received_.find(text, from) == std::string::npos) return false;
    action();
    stage_ = next;
    expect(next == Stage::Turn ? kTurnTimeoutMs : kStageTimeoutMs);
    return true;
  }
  // A caller presses the next digit some time after the cell went dark:
  // up to thinkMs, at random.
  void think() {
    stage_ = Stage::Thinking;
    expect(kStageTimeoutMs);
    std::uniform_int_distribution<int> ms(0, thinkMs_);
    keyAtNs_ = nowNs() + int64_t{ms(thinking_)} * 1'000'000;
  }
  void sendDigit() {
    before_ = received_.size();
    ++tally_.digitsSent;
    stage_ = Stage::LitCell;
    expect(kStageTimeoutMs);
    sentNs_ = nowNs();
    sendKeys(std::string(1, shown_[next_]));
  }
  void sendKeys(const std::string& keys) {
    if (kind_.rlogin)
      ::send(socket_, keys.data(), keys.size(), MSG_NOSIGNAL);
    else
      telnet_send(telnet_, keys.data(), keys.size());
  }
  void expect(int timeoutMs) { deadlineNs_ = nowNs() + int64_t{timeoutMs} * 1'000'000; }
  const char* stageFailure() const {
    switch (stage_) {
      case Stage::Name: return "no name prompt";
      case Stage::VersionScreen: return "no version screen";
      case Stage::Menu: return "no menu";
      case Stage::Turn: return "no turn";
      case Stage::Thinking: return "no digit pressed";
      case Stage::LitCell: return "digit not answered";
      case Stage::DarkCell: return "cell not dark again";
      default: return "?";
    }
  }
  bool fail(const char* why) {
    stage_ = Stage::Failed;
    sentNs_ = 0;
    ++tally_.callersFailed;
    if (tally_.failures.size() < 5) tally_.failures.push_back("caller " + std::to_string(id_) + ": " + why);
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    return false;
  }
  static void onEvent(telnet_t*, telnet_event_t* event, void* user) {
    auto* caller = static_cast<Caller*>(user);
    if (event->type == TELNET_EV_DATA) caller->received_.append(event->data.buffer, event->data.size);
    if (event->type == TELNET_EV_SEND) ::send(caller->socket_, event->data.buffer, event->data.size, MSG_NOSIGNAL);
  }

  int id_;
  CallerKind kind_;
  int digits_, thinkMs_;
  Tally& tally_;
  std::mt19937 thinking_;
  int64_t keyAtNs_ = 0;  // when the caller presses the digit it thinks about; 0: none
  int socket_ = -1;
  bool closed_ = false;
  telnet_t* telnet_;
  std::string received_;
  Stage stage_ = Stage::Name;
  int64_t deadlineNs_ = 0;
  int64_t sentNs_ = 0;  // when the digit now awaiting its answer left; 0: none
  size_t scan_ = 0, before_ = 0, litAt_ = 0;
  std::vector<char> shown_;
  size_t next_ = 0;
  int played_ = 0;
};

// Plays every caller to the end, waking at least once a millisecond to press
// the digits the callers have thought about.
void playAll(std::vector<std::unique_ptr<Caller>>& callers, Tally& tally) {
  const int epoll = epoll_create1(EPOLL_CLOEXEC);
  for (size_t i = 0; i < callers.size(); ++i) {
    if (!callers[i]->connect()) continue;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = i;
    epoll_ctl(epoll, EPOLL_CTL_ADD, callers[i]->socket(), &event);
  }
  epoll_event events[256];
  for (;;) {
    bool playing = false, awaiting = false;
    for (const auto& caller : callers) {
      playing = playing || !caller->finished();
      awaiting = awaiting || caller->awaitingAnswer();
    }
    if (!playing) break;
    const int n = epoll_wait(epoll, events, 256, 1);
    const int64_t reportedNs = nowNs();
    for (int i = 0; i < n; ++i) callers[events[i].data.u64]->readable(reportedNs);
    if (n > 0) tally.passesMs.push_back(static_cast<double>(nowNs() - reportedNs) / 1e6);
    for (const auto& caller : callers) caller->checkTime();
  }
  close(epoll);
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

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// What one round of callers of a kind left.
struct Round {
  Tally tally;
  double wallS = 0;
  double hostCpuS = 0, doorsCpuS = 0;
};

// Plays a round of callers of one kind, each from its own address, and
// takes the CPU the host and its doors spent on it.
Round playRound(const CallerKind& kind, int callers, int digits, int thinkMs, pid_t host) {
  Round round;
  const std::vector<double> before = cpuTimes(host);
  const int64_t started = nowNs();
  std::vector<std::unique_ptr<Caller>> players;
  for (int i = 1; i <= callers; ++i) players.push_back(std::make_unique<Caller>(i, kind, digits, thinkMs, round.tally));
  playAll(players, round.tally);
  round.wallS = static_cast<double>(nowNs() - started) / 1e9;
  // Every caller has hung up: wait for the host to reap its doors.
  for (int i = 0; i < 100 && runningChildren(host) > 0; ++i) usleep(100000);
  const std::vector<double> after = cpuTimes(host);
  round.hostCpuS = after[0] + after[1] - before[0] - before[1];
  round.doorsCpuS = after[2] + after[3] - before[2] - before[3];
  return round;
}

void printRound(const CallerKind& kind, Round& round, int callers, double telnetP99) {
  Tally& tally = round.tally;
  std::printf("%s: %d callers at once, %.1f s\n", kind.name, callers, round.wallS);
  std::printf("  callers who played to the end: %d, failed: %d\n", tally.callersDone, tally.callersFailed);
  for (const std::string& why : tally.failures) std::printf("    %s\n", why.c_str());
  std::printf("  digits answered: %d of %d sent\n", tally.digitsAnswered, tally.digitsSent);
  const double p99 = quantile(tally.latenciesMs, 0.99);
  std::printf("  digit to lit cell: median %.3f ms, p99 %.3f ms, max %.3f ms", quantile(tally.latenciesMs, 0.5), p99,
              quantile(tally.latenciesMs, 1));
  if (telnetP99 > 0 && std::string(kind.name) != "telnet") std::printf(" (p99 %.2fx telnet's)", p99 / telnetP99);
  std::printf("\n  the load client's own time over a batch of ready callers: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              quantile(tally.passesMs, 0.5), quantile(tally.passesMs, 0.99), quantile(tally.passesMs, 1));
  const double perCaller = callers ? 1000.0 / callers : 0;
  std::printf("  CPU per caller: host %.2f ms, its door %.1f ms; %.2f %% of one core over the round\n",
              round.hostCpuS * perCaller, round.doorsCpuS * perCaller,
              (round.hostCpuS + round.doorsCpuS) * 100 / round.wallS);
}

}  // namespace

int main(int argc, char** argv) {
  const int callers = argc > 1 ? std::atoi(argv[1]) : 200;
  const int digits = argc > 2 ? std::atoi(argv[2]) : 6;
  const int nodes = argc > 3 ? std::atoi(argv[3]) : 1000;
  const int thinkMs = argc > 4 ? std::atoi(argv[4]) : 300;
  signal(SIGPIPE, SIG_IGN);
  char templ[] = "/tmp/parrotone-host-load-XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::vector<CallerKind> kinds = {{"telnet", freeLoopbackPort(), false}, {"rlogin", freeLoopbackPort(), true}};
  pid_t host = fork();
  if (host == 0) {
    redirectStdio(dir + "/host.log");
    std::vector<std::string> args = {"parrotone-host", "--listen=127.0.0.1:" + std::to_string(kinds[0].port),
                                     "--rlogin=127.0.0.1:" + std::to_string(kinds[1].port),
                                     "--nodes=" + std::to_string(nodes), std::string("--door=") + PARROTONE_BINARY,
                                     "--dir=" + dir};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(PARROTONE_HOST_BINARY, argv.data());
    _exit(127);
  }
  // The doors must not preempt the client, or their figures carry its
  // waits: it runs at a real-time priority where it may (not its children).
  sched_param priority{};
  priority.sched_priority = 1;
  const bool realTime = sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) == 0;
  std::printf("parrotone-host (--nodes=%d), %d digits a caller, each pressed up to %d ms after its cell went dark; "
              "the load client %s\n",
              nodes, digits, thinkMs, realTime ? "at real-time priority" : "at normal priority (no permission for more)");
  bool allPlayed = true;
  double telnetP99 = 0;
  for (const CallerKind& kind : kinds) {
    Round round = playRound(kind, callers, digits, thinkMs, host);
    if (!kind.rlogin) telnetP99 = quantile(round.tally.latenciesMs, 0.99);
    printRound(kind, round, callers, telnetP99);
    allPlayed = allPlayed && round.tally.callersFailed == 0;
  }
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return allPlayed ? 0 : 1;
}
