// Many callers playing through parrotone-host at once, first over telnet,
// then over SSH: each connects over loopback from an address of its own (the
// host takes two calls at once from one address), gives a name (an SSH
// caller's is its user name), passes the version screen, starts a game and
// repeats the digits it is shown for a few levels, then hangs up.
// The load is bounded: a fixed number of callers and digits, each wait with
// a time-out. Prints whether every digit was answered, the digit-to-lit-cell
// latency over all callers, and the CPU of the host and of all its doors.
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
// An SSH caller runs libssh's client API without blocking: the key
// exchange, the logon without a password, a pty and the shell, each moved on
// when its socket is readable. The time until every session is open is
// printed too.
//
//   build-rel/bench/host_load [CALLERS [DIGITS [NODES [THINK_MS [KIND]]]]]
//   (default 200 callers, 6 digits each, 1000 nodes, 300 ms, telnet and ssh;
//   KIND telnet or ssh runs one kind)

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
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <libssh/libssh.h>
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
  std::vector<double> openedS;  // SSH: when each session was open, after the first connect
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
  enum class Step { Connect, Logon, Channel, Pty, Shell, Open };

  // Takes each step as far as the host's answers allow; false on failure.
  bool advance() {
    for (;;) {
      int rc = SSH_OK;
      switch (step_) {
        case Step::Connect: rc = ssh_connect(session_); break;
        case Step::Logon:
          rc = ssh_userauth_none(session_, nullptr);
          rc = rc == SSH_AUTH_SUCCESS ? SSH_OK : rc == SSH_AUTH_AGAIN ? SSH_AGAIN : SSH_ERROR;
          if (rc == SSH_OK && !(channel_ = ssh_channel_new(session_))) rc = SSH_ERROR;
          break;
        case Step::Channel: rc = ssh_channel_open_session(channel_); break;
        case Step::Pty: rc = ssh_channel_request_pty_size(channel_, "ansi", 80, 25); break;
        case Step::Shell: rc = ssh_channel_request_shell(channel_); break;
        case Step::Open: return true;
      }
      if (rc == SSH_AGAIN) return true;
      if (rc != SSH_OK) return false;
      step_ = static_cast<Step>(static_cast<int>(step_) + 1);
      if (step_ == Step::Open) tally_.openedS.push_back(static_cast<double>(nowNs() - startNs_) / 1e9);
    }
  }

  int64_t startNs_;
  Tally& tally_;
  int socket_ = -1;  // libssh does not close a descriptor it was given
  ssh_session session_ = nullptr;
  ssh_channel channel_ = nullptr;
  Step step_ = Step::Connect;
};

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

}  // namespace

namespace {

struct Load {
  int callers, digits, nodes, thinkMs;
};

double quantile(std::vector<double>& v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// One run of the load with callers of one kind on a host of its own; true
// when every caller played to the end.
bool runKind(const std::string& kind, const Load& load, bool realTime) {
  const bool ssh = kind == "ssh";
  char templ[] = "/tmp/parrotone-host-load-XXXXXX";
  const std::string dir = mkdtemp(templ);
  const int telnetPort = freeLoopbackPort();
  const int sshPort = ssh ? freeLoopbackPort() : 0;
  pid_t host = fork();
  if (host == 0) {
    redirectStdio(dir + "/host.log");
    std::vector<std::string> args{"parrotone-host", "--listen=127.0.0.1:" + std::to_string(telnetPort),
                                  "--nodes=" + std::to_string(load.nodes), std::string("--door=") + PARROTONE_BINARY,
                                  "--dir=" + dir};
    if (ssh) args.push_back("--ssh=127.0.0.1:" + std::to_string(sshPort));
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(PARROTONE_HOST_BINARY, argv.data());
    _exit(127);
  }
  Tally tally;
  const int64_t started = nowNs();
  std::vector<std::unique_ptr<Caller>> players;
  for (int i = 1; i <= load.callers; ++i) {
    std::unique_ptr<Line> line;
    if (ssh)
      line = std::make_unique<SshLine>(started, tally);
    else
      line = std::make_unique<TelnetLine>();
    players.push_back(std::make_unique<Caller>(i, load.digits, load.thinkMs, tally, std::move(line)));
  }
  playAll(players, ssh ? sshPort : telnetPort, tally);
  const double wallS = static_cast<double>(nowNs() - started) / 1e9;
  // Every caller has hung up: wait for the host to reap its calls.
  for (int i = 0; i < 100 && runningChildren(host) > 0; ++i) usleep(100000);
  const std::vector<double> cpu = cpuTimes(host);
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  std::system(("rm -rf '" + dir + "'").c_str());

  std::vector<double>& ms = tally.latenciesMs;
  std::vector<double>& passes = tally.passesMs;
  std::printf("%d %s callers through parrotone-host (--nodes=%d), %d digits each, each pressed up to %d ms after its "
              "cell went dark, %.1f s:\n",
              load.callers, kind.c_str(), load.nodes, load.digits, load.thinkMs, wallS);
  std::printf("  callers who played to the end: %d, failed: %d\n", tally.callersDone, tally.callersFailed);
  for (const std::string& why : tally.failures) std::printf("    %s\n", why.c_str());
  if (ssh)
    std::printf("  SSH sessions open (key exchange, logon, pty, shell): %zu of %d, all within %.2f s of the "
                "first connect (median %.2f s)\n",
                tally.openedS.size(), load.callers, quantile(tally.openedS, 1), quantile(tally.openedS, 0.5));
  std::printf("  digits answered: %d of %d sent\n", tally.digitsAnswered, tally.digitsSent);
  std::printf("  digit to lit cell: median %.3f ms, p99 %.3f ms, max %.3f ms\n", quantile(ms, 0.5),
              quantile(ms, 0.99), quantile(ms, 1));
  std::printf("  the load client %s\n", realTime ? "at real-time priority" : "at normal priority (no permission for more)");
  std::printf("  the load client's own time over a batch of ready callers (an answer waits at most that long "
              "to be seen): median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              quantile(passes, 0.5), quantile(passes, 0.99), quantile(passes, 1));
  std::printf("  CPU: host %.2f s, all %s %.2f s (%.1f ms a caller), %.2f %% of one core over the run\n",
              cpu[0] + cpu[1], ssh ? "calls (SSH process and door)" : "doors", cpu[2] + cpu[3],
              load.callers ? (cpu[2] + cpu[3]) * 1000 / load.callers : 0,
              (cpu[0] + cpu[1] + cpu[2] + cpu[3]) * 100 / wallS);
  return tally.callersFailed == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Load load{argc > 1 ? std::atoi(argv[1]) : 200, argc > 2 ? std::atoi(argv[2]) : 6,
                  argc > 3 ? std::atoi(argv[3]) : 1000, argc > 4 ? std::atoi(argv[4]) : 300};
  const std::vector<std::string> kinds =
      argc > 5 ? std::vector<std::string>{argv[5]} : std::vector<std::string>{"telnet", "ssh"};
  signal(SIGPIPE, SIG_IGN);
  // The doors must not preempt the client, or their figures carry its
  // waits: it runs at a real-time priority where it may (not its children).
  sched_param priority{};
  priority.sched_priority = 1;
  const bool realTime = sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) == 0;
  bool allPlayed = true;
  for (const std::string& kind : kinds) allPlayed = runKind(kind, load, realTime) && allPlayed;
  return allPlayed ? 0 : 1;
}
