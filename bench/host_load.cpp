// Many callers playing through parrotone-host at once: each connects over
// loopback from an address of its own (the host takes two calls at once
// from one address), by telnet (and gives a name), by RLogin (the handshake
// names it) or by SSH (its user name names it), passes the version screen,
// starts a game and repeats the digits it is shown for a few levels, then
// hangs up. Each kind of caller plays in a round of its own against the
// same host. The load is bounded: a fixed number of callers and digits,
// each wait with a time-out. Prints for each kind whether every digit was
// answered, the digit-to-lit-cell latency over all callers, and the CPU of
// the host and of its calls per caller; for SSH also the time until every
// session is open.
//
// All callers are played by one thread over epoll, at a real-time priority
// where it may (the host and its doors are not): the latency is the doors'
// and the machine's, not the waking of a client thread per caller. The
// client's own time over each batch of ready callers is printed beside it.
// An SSH caller runs libssh's client API without blocking: the key
// exchange, the logon without a password, a pty and the shell, each moved
// on when its socket is readable.
//
// A caller presses each digit a random time of up to THINK_MS after the
// last cell went dark, as a person does; 0 presses it at once, right when
// every door whose cell was lit wakes at the turn of the second.
//
//   build-rel/bench/host_load [CALLERS [DIGITS [NODES [THINK_MS [KIND]]]]]
//   (default 200 callers of each kind, 6 digits each, 1000 nodes, 300 ms;
//   KIND telnet, rlogin or ssh plays that kind alone)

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

#include <libssh/libssh.h>
#include <libtelnet.h>

#include "host_callers.h"
#include "support/door_process.h"

namespace {

int64_t nowNs() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int kStageTimeoutMs = 60000;
constexpr int kTurnTimeoutMs = 120000;

using bench::litDigits;

struct Tally {
  std::vector<double> latenciesMs;
  std::vector<double> passesMs;  // the client's own time over each batch of ready callers
  std::vector<double> openedS;   // SSH: when each session was open, after the round began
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

// How a caller's bytes cross to the host.
class Line {
 public:
  virtual ~Line() = default;
  // Connects from the caller's own address; false when it cannot.
  virtual bool open(int id, int port) = 0;
  virtual int fd() const = 0;
  // Moves the connection on and appends what arrived for the caller;
  // false once it has closed.
  virtual bool take(std::string& received) = 0;
  // Whether the host asks this caller for a name.
  virtual bool asksName() const = 0;
  virtual void send(const std::string& keys) = 0;
};

// A telnet connection that agrees to the door's echo and go-ahead options.
class TelnetLine : public Line {
 public:
  TelnetLine() {
    static const telnet_telopt_t options[] = {{TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
                                              {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                              {-1, 0, 0}};
    telnet_ = telnet_init(options, onEvent, 0, this);
  }
  ~TelnetLine() override {
    telnet_free(telnet_);
    if (socket_ >= 0) close(socket_);
  }
  bool open(int id, int port) override { return (socket_ = connectFrom(id, port)) >= 0; }
  int fd() const override { return socket_; }
  bool take(std::string& received) override {
    sink_ = &received;
    char buf[65536];
    for (;;) {
      const ssize_t n = read(socket_, buf, sizeof buf);
      if (n > 0) {
        telnet_recv(telnet_, buf, static_cast<size_t>(n));
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
  }
  bool asksName() const override { return true; }
  void send(const std::string& keys) override { telnet_send(telnet_, keys.data(), keys.size()); }

 private:
  static void onEvent(telnet_t*, telnet_event_t* event, void* user) {
    auto* line = static_cast<TelnetLine*>(user);
    if (event->type == TELNET_EV_DATA && line->sink_) line->sink_->append(event->data.buffer, event->data.size);
    if (event->type == TELNET_EV_SEND) ::send(line->socket_, event->data.buffer, event->data.size, MSG_NOSIGNAL);
  }
  int socket_ = -1;
  telnet_t* telnet_;
  std::string* sink_ = nullptr;
};

// An SSH session on libssh's client API, without blocking: the key
// exchange, the "none" logon, a pty and the shell, then the channel.
class SshLine : public Line {
 public:
  SshLine(int64_t startNs, Tally& tally) : startNs_(startNs), tally_(tally) {}
  ~SshLine() override {
    if (channel_) ssh_channel_free(channel_);
    if (session_) ssh_free(session_);
    if (socket_ >= 0) close(socket_);
  }
  bool open(int id, int port) override {
    socket_ = connectFrom(id, port);
    session_ = ssh_new();
    if (socket_ < 0 || !session_) return false;
    const std::string user = "Load Caller " + std::to_string(id);
    int no = 0;
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(session_, SSH_OPTIONS_FD, &socket_);
    ssh_options_set(session_, SSH_OPTIONS_HOST, "127.0.0.1");
    ssh_options_set(session_, SSH_OPTIONS_USER, user.c_str());
    ssh_set_blocking(session_, 0);
    return advance();
  }
  int fd() const override { return socket_; }
  bool take(std::string& received) override {
    if (step_ != Step::Open && !advance()) return false;
    if (step_ != Step::Open) return true;
    char buf[65536];
    for (;;) {
      const int n = ssh_channel_read_nonblocking(channel_, buf, sizeof buf, 0);
      if (n > 0) {
        received.append(buf, static_cast<size_t>(n));
        continue;
      }
      return n == 0 && !ssh_channel_is_eof(channel_) && ssh_is_connected(session_);
    }
  }
  bool asksName() const override { return false; }
  void send(const std::string& keys) override {
    if (channel_) ssh_channel_write(channel_, keys.data(), static_cast<uint32_t>(keys.size()));
  }

 private:
  using Step = bench::SshStep;

  // Takes the session's steps as far as they go (called while it is not
  // open); notes when it opens.
  bool advance() {
    if (!bench::advanceSshSession(session_, channel_, step_)) return false;
    if (step_ == Step::Open) tally_.openedS.push_back(static_cast<double>(nowNs() - startNs_) / 1e9);
    return true;
  }

  int64_t startNs_;
  Tally& tally_;
  int socket_ = -1;  // libssh does not close a descriptor it was given
  ssh_session session_ = nullptr;
  ssh_channel channel_ = nullptr;
  Step step_ = Step::Connect;
};

// An RLogin connection: the handshake names the caller, and after it the
// bytes cross as they are.
class RloginLine : public Line {
 public:
  ~RloginLine() override {
    if (socket_ >= 0) close(socket_);
  }
  bool open(int id, int port) override {
    if ((socket_ = connectFrom(id, port)) < 0) return false;
    const std::string handshake =
        std::string(2, '\0') + "Load Caller " + std::to_string(id) + '\0' + "ansi/38400" + '\0';
    return ::send(socket_, handshake.data(), handshake.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(handshake.size());
  }
  int fd() const override { return socket_; }
  bool take(std::string& received) override {
    char buf[65536];
    for (;;) {
      const ssize_t n = read(socket_, buf, sizeof buf);
      if (n > 0) {
        received.append(buf, static_cast<size_t>(n));
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
  }
  bool asksName() const override { return false; }
  void send(const std::string& keys) override { ::send(socket_, keys.data(), keys.size(), MSG_NOSIGNAL); }

 private:
  int socket_ = -1;
};

// The kinds of caller, each on a port of its own.
enum class Protocol { Telnet, Rlogin, Ssh };
struct CallerKind {
  const char* name;
  Protocol protocol;
  int port;
};

std::unique_ptr<Line> lineFor(const CallerKind& kind, int64_t roundStartNs, Tally& tally) {
  switch (kind.protocol) {
    case Protocol::Telnet: return std::make_unique<TelnetLine>();
    case Protocol::Rlogin: return std::make_unique<RloginLine>();
    case Protocol::Ssh: return std::make_unique<SshLine>(roundStartNs, tally);
  }
  return nullptr;
}

// One caller on its line to the host, moved on by what arrives.
class Caller {
 public:
  Caller(int id, int digits, int thinkMs, Tally& tally, std::unique_ptr<Line> line)
      : id_(id), digits_(digits), thinkMs_(thinkMs), tally_(tally), thinking_(static_cast<uint32_t>(id)),
        line_(std::move(line)), stage_(line_->asksName() ? Stage::Name : Stage::VersionScreen) {}

  bool connectTo(int port) {
    expect(kStageTimeoutMs);
    if (!line_->open(id_, port)) return fail("cannot connect");
    return true;
  }
  int socket() const { return line_ ? line_->fd() : -1; }
  bool finished() const { return stage_ == Stage::Done || stage_ == Stage::Failed; }
  bool awaitingAnswer() const { return sentNs_ != 0; }

  // Reads what arrived by the moment epoll reported it, and acts on it.
  void readable(int64_t reportedNs) {
    if (!line_) return;
    const size_t before = received_.size();
    closed_ = !line_->take(received_);
    if (received_.size() > before && sentNs_ != 0) {
      tally_.latenciesMs.push_back(static_cast<double>(reportedNs - sentNs_) / 1e6);
      sentNs_ = 0;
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
          line_.reset();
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
  void sendKeys(const std::string& keys) { line_->send(keys); }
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
    line_.reset();
    return false;
  }

  int id_, digits_, thinkMs_;
  Tally& tally_;
  std::mt19937 thinking_;
  int64_t keyAtNs_ = 0;  // when the caller presses the digit it thinks about; 0: none
  std::unique_ptr<Line> line_;
  bool closed_ = false;
  std::string received_;
  Stage stage_;
  int64_t deadlineNs_ = 0;
  int64_t sentNs_ = 0;  // when the digit now awaiting its answer left; 0: none
  size_t scan_ = 0, before_ = 0, litAt_ = 0;
  std::vector<char> shown_;
  size_t next_ = 0;
  int played_ = 0;
};

// Plays every caller to the end, waking at least once a millisecond to press
// the digits the callers have thought about.
void playAll(std::vector<std::unique_ptr<Caller>>& callers, int port, Tally& tally) {
  const int epoll = epoll_create1(EPOLL_CLOEXEC);
  for (size_t i = 0; i < callers.size(); ++i) {
    if (!callers[i]->connectTo(port)) continue;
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
  for (int i = 1; i <= callers; ++i)
    players.push_back(std::make_unique<Caller>(i, digits, thinkMs, round.tally, lineFor(kind, started, round.tally)));
  playAll(players, kind.port, round.tally);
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
  if (kind.protocol == Protocol::Ssh)
    std::printf("  SSH sessions open (key exchange, logon, pty, shell): %zu of %d, all within %.2f s of the "
                "first connect (median %.2f s)\n",
                tally.openedS.size(), callers, quantile(tally.openedS, 1), quantile(tally.openedS, 0.5));
  std::printf("  digits answered: %d of %d sent\n", tally.digitsAnswered, tally.digitsSent);
  const double p99 = quantile(tally.latenciesMs, 0.99);
  std::printf("  digit to lit cell: median %.3f ms, p99 %.3f ms, max %.3f ms", quantile(tally.latenciesMs, 0.5), p99,
              quantile(tally.latenciesMs, 1));
  if (telnetP99 > 0 && kind.protocol != Protocol::Telnet) std::printf(" (p99 %.2fx telnet's)", p99 / telnetP99);
  std::printf("\n  the load client's own time over a batch of ready callers: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              quantile(tally.passesMs, 0.5), quantile(tally.passesMs, 0.99), quantile(tally.passesMs, 1));
  const double perCaller = callers ? 1000.0 / callers : 0;
  std::printf("  CPU per caller: host %.2f ms, %s %.1f ms; %.2f %% of one core over the round\n",
              round.hostCpuS * perCaller, kind.protocol == Protocol::Ssh ? "its SSH process and door" : "its door",
              round.doorsCpuS * perCaller,
              (round.hostCpuS + round.doorsCpuS) * 100 / round.wallS);
}

}  // namespace

int main(int argc, char** argv) {
  const int callers = argc > 1 ? std::atoi(argv[1]) : 200;
  const int digits = argc > 2 ? std::atoi(argv[2]) : 6;
  const int nodes = argc > 3 ? std::atoi(argv[3]) : 1000;
  const int thinkMs = argc > 4 ? std::atoi(argv[4]) : 300;
  const std::vector<CallerKind> all = {{"telnet", Protocol::Telnet, freeLoopbackPort()},
                                       {"rlogin", Protocol::Rlogin, freeLoopbackPort()},
                                       {"ssh", Protocol::Ssh, freeLoopbackPort()}};
  std::vector<CallerKind> kinds;
  for (const CallerKind& kind : all)
    if (argc <= 5 || std::string(argv[5]) == kind.name) kinds.push_back(kind);
  if (kinds.empty()) {
    std::fprintf(stderr, "KIND is telnet, rlogin or ssh\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  char templ[] = "/tmp/parrotone-host-load-XXXXXX";
  const std::string dir = mkdtemp(templ);
  pid_t host = fork();
  if (host == 0) {
    redirectStdio(dir + "/host.log");
    std::vector<std::string> args = {"parrotone-host", "--listen=127.0.0.1:" + std::to_string(all[0].port),
                                     "--rlogin=127.0.0.1:" + std::to_string(all[1].port),
                                     "--ssh=127.0.0.1:" + std::to_string(all[2].port),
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
    if (kind.protocol == Protocol::Telnet) telnetP99 = quantile(round.tally.latenciesMs, 0.99);
    printRound(kind, round, callers, telnetP99);
    allPlayed = allPlayed && round.tally.callersFailed == 0;
  }
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return allPlayed ? 0 : 1;
}
