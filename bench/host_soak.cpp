// A soak of parrotone-host: --nodes=1000, telnet, web, RLogin and SSH
// callers joining, playing a few digits and hanging up, for as long as
// asked, with hostile callers among them (silent ones, slow typists, floods
// of bytes, bad WebSocket frames, half and oversized RLogin handshakes, SSH
// callers with a junk banner or stalling in the key exchange). Each caller
// comes from a loopback address of its own slot (127.K.x.y, K by caller
// kind), since the host caps connections per address.
//
// The run has a warm-up and a main part. After each, new calls stop, the
// calls open end, and the idle host's descriptors and resident memory are
// taken: the two must match (see the tolerances below), or the host keeps
// something of every call it serves. Prints the host's descriptors, RSS and
// CPU at the start, after the warm-up and at the end, and for each caller
// kind the time to the name prompt and from a digit to its lit cell
// (median, p99, max; RLogin and SSH callers are named by their connection
// and get no name prompt: the time to the version screen instead). Fails on
// a leak, when a player is not served, or when the host keeps a hostile
// caller past its time.
//
// One class per caller kind, each with a thread of its own that keeps its
// slots busy; a kind mixes its behaviours by slot.
//
//   build-rel/bench/host_soak [MINUTES [CALLERS]]   (default 1 minute, 250 callers at once)

#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libtelnet.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_callers.h"
#include "support/door_process.h"

namespace {

int64_t nowNs() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
constexpr int64_t kMs = 1'000'000;

constexpr int kNodes = 1000;
constexpr int kSilenceLimitS = 2;      // the host's --silence-limit: silent callers go quickly
constexpr int64_t kCallTimeoutMs = 60000;  // a call that takes longer has stalled
constexpr int kDigitsPerPlayer = 3;
constexpr int64_t kSlowKeyMs = 300;    // a slow typist's pace
constexpr size_t kFloodBytes = 256 * 1024;
constexpr int64_t kFloodCallMs = 1000;  // a flood stays on the line at least this long
constexpr int64_t kRedialMs = 500;      // a slot's next call follows its last one after this
// An idle host after the main part may hold this much more resident memory
// than after the warm-up: glibc gives freed heap back lazily and each
// thread's arena keeps its high-water mark, which the warm-up reaches at the
// same load. A leak of a few hundred bytes a call exceeds it within a minute
// (the figure printed says how many bytes a call it would take).
constexpr long kRssToleranceKb = 1024;
// The idle host's descriptors are a fixed set (standard streams, the log,
// the listeners, the wake pipes): none may be left of a call.
constexpr int kDescriptorTolerance = 0;

// What the callers of one kind saw.
struct Figures {
  std::mutex mutex;
  std::vector<double> promptMs, digitMs;
  int calls = 0, players = 0, hostile = 0, failed = 0;
  std::vector<std::string> failures;

  void fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(mutex);
    ++failed;
    if (failures.size() < 5) failures.push_back(why);
  }
};

using bench::litDigits;

// What a caller who plays does, whatever carries its bytes: gives a name,
// passes the version screen, starts a game and repeats the digits shown,
// one at a time, until it has played its digits.
class PlayerScript {
 public:
  // named: the connection named the caller already, so no name prompt
  // comes; the time to the version screen is taken instead.
  explicit PlayerScript(std::string name, bool named = false)
      : name_(std::move(name)), named_(named), stage_(named ? Stage::Version : Stage::Name) {}

  // Takes the bytes received at nowNs; returns the keys to send.
  std::string received(const char* data, size_t n, int64_t startNs, int64_t nowNs, Figures& figures) {
    const size_t before = text_.size();
    text_.append(data, n);
    std::string keys;
    for (bool moved = true; moved && !done();) moved = step(before, startNs, nowNs, figures, keys);
    return keys;
  }
  bool done() const { return stage_ == Stage::Done; }
  const char* waitingFor() const {
    static const char* const names[] = {"the name prompt", "the version screen", "the menu", "a turn",
                                        "a lit cell", "a dark cell", "nothing"};
    return names[static_cast<int>(stage_)];
  }

 private:
  enum class Stage { Name, Version, Menu, Turn, Lit, Dark, Done };

  bool step(size_t before, int64_t startNs, int64_t nowNs, Figures& figures, std::string& keys) {
    switch (stage_) {
      case Stage::Name:
        if (text_.find("What is your name? ") == std::string::npos) return false;
        record(figures.promptMs, static_cast<double>(nowNs - startNs) / kMs, figures);
        keys += name_ + "\r";
        return advance(Stage::Version);
      case Stage::Version:
        if (text_.find("Harbor Softlabs") == std::string::npos) return false;
        if (named_) record(figures.promptMs, static_cast<double>(nowNs - startNs) / kMs, figures);
        keys += "\r";
        return advance(Stage::Menu);
      case Stage::Menu:
        if (text_.find("\x1b[16;30H(") == std::string::npos) return false;
        keys += "4";
        scan_ = text_.size();
        return advance(Stage::Turn);
      case Stage::Turn: {
        const size_t yourTurn = text_.find("(Your Turn)", scan_);
        if (yourTurn == std::string::npos) return false;
        shown_ = litDigits(text_, text_.rfind("(Computer's Turn)", yourTurn), yourTurn);
        scan_ = yourTurn + 1;
        next_ = 0;
        return shown_.empty() || press(keys, nowNs);
      }
      case Stage::Lit: {
        const size_t lit = text_.find(std::string("41m") + shown_[next_], std::max(sentAt_, before));
        if (lit == std::string::npos) return false;
        record(figures.digitMs, static_cast<double>(nowNs - sentNs_) / kMs, figures);
        scan_ = lit;
        return advance(Stage::Dark);
      }
      case Stage::Dark:
        if (text_.find("40m ", scan_) == std::string::npos) return false;
        if (++played_ == kDigitsPerPlayer) return advance(Stage::Done);
        if (++next_ < shown_.size()) return press(keys, nowNs);
        return advance(Stage::Turn);
      case Stage::Done:
        return false;
    }
    return false;
  }
  bool press(std::string& keys, int64_t nowNs) {
    keys += shown_[next_];
    sentAt_ = text_.size();
    sentNs_ = nowNs;
    return advance(Stage::Lit);
  }
  bool advance(Stage next) {
    stage_ = next;
    return true;
  }
  static void record(std::vector<double>& into, double ms, Figures& figures) {
    std::lock_guard<std::mutex> lock(figures.mutex);
    into.push_back(ms);
  }

  std::string name_;
  bool named_;
  std::string text_;
  Stage stage_;
  size_t scan_ = 0, sentAt_ = 0, next_ = 0;
  int64_t sentNs_ = 0;
  std::vector<char> shown_;
  int played_ = 0;
};

// The loopback address of one caller slot of one kind.
std::string slotAddress(int kind, int slot) {
  return "127." + std::to_string(10 + kind) + "." + std::to_string(slot / 250) + "." + std::to_string(slot % 250 + 2);
}

// A non-blocking connection to the host's port from a caller's address; -1
// when it cannot be made.
int connectFrom(const std::string& address, int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &from.sin_addr);
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// Reads what has arrived into received; false once the host has closed.
bool readAll(int socket, std::string& received) {
  char bytes[65536];
  for (;;) {
    const ssize_t n = read(socket, bytes, sizeof bytes);
    if (n > 0) {
      received.append(bytes, static_cast<size_t>(n));
      continue;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

// One kind of caller: keeps its slots busy from a thread of its own until
// told to drain, then lets its calls end.
class CallerKind {
 public:
  CallerKind(std::string name, int kindIndex, int port, int slots)
      : name_(std::move(name)), kindIndex_(kindIndex), port_(port), slots_(slots), dialAt_(static_cast<size_t>(slots)) {}
  virtual ~CallerKind() = default;
  const std::string& name() const { return name_; }
  Figures& figures() { return figures_; }

  void start() {
    draining_ = false;
    thread_ = std::thread([this] { run(); });
  }
  void drain() {
    draining_ = true;
    thread_.join();
  }

 protected:
  // Serves calls until draining() and every call has ended.
  virtual void run() = 0;
  bool draining() const { return draining_; }
  std::string addressOf(int slot) const { return slotAddress(kindIndex_, slot); }
  // A slot calls again a while after its last call ended.
  bool mayDial(int slot, int64_t now) const { return !draining() && now >= dialAt_[static_cast<size_t>(slot)]; }
  void callEnded(int slot, int64_t now) { dialAt_[static_cast<size_t>(slot)] = now + kRedialMs * kMs; }

  std::string name_;
  int kindIndex_, port_, slots_;
  Figures figures_;

 private:
  std::atomic<bool> draining_{false};
  std::thread thread_;
  std::vector<int64_t> dialAt_;
};

// What a slot's caller does: most play; one slot in ten of each hostile
// behaviour a kind has.
enum class Behaviour { Player, Silent, Slow, Flood, BadFrame, HalfHandshake, OversizedHandshake, JunkBanner, KeyExchangeStall };

const char* behaviourName(Behaviour behaviour) {
  static const char* const names[] = {"a player",         "a silent caller",        "a slow typist",
                                      "a flood",          "a bad frame",            "a half handshake",
                                      "an oversized handshake", "a junk banner",    "a key-exchange stall"};
  return names[static_cast<int>(behaviour)];
}

Behaviour behaviourOf(int slot, const std::vector<Behaviour>& hostile) {
  const int tenth = slot % 10;
  return tenth < static_cast<int>(hostile.size()) ? hostile[static_cast<size_t>(tenth)] : Behaviour::Player;
}

// --- telnet ---------------------------------------------------------------

class TelnetCallers : public CallerKind {
 public:
  using CallerKind::CallerKind;

 private:
  struct Call {
    TelnetCallers* owner = nullptr;
    Behaviour behaviour = Behaviour::Player;
    int socket = -1;
    telnet_t* telnet = nullptr;
    PlayerScript script{"Soak Caller"};
    std::string received;
    int64_t startNs = 0, nextKeyNs = 0;
    size_t typed = 0, flooded = 0;
    bool closedByHost = false;
  };

  static constexpr const char* kSlowName = "Slow Caller\r";

  static void onEvent(telnet_t*, telnet_event_t* event, void* user) {
    auto* call = static_cast<Call*>(user);
    if (event->type == TELNET_EV_SEND) ::send(call->socket, event->data.buffer, event->data.size, MSG_NOSIGNAL);
    if (event->type != TELNET_EV_DATA) return;
    if (call->behaviour != Behaviour::Player) {
      call->received.append(event->data.buffer, event->data.size);
      return;
    }
    const std::string keys =
        call->script.received(event->data.buffer, event->data.size, call->startNs, nowNs(), call->owner->figures_);
    if (!keys.empty()) telnet_send(call->telnet, keys.data(), keys.size());
  }

  std::unique_ptr<Call> open(int slot) {
    auto call = std::make_unique<Call>();
    call->owner = this;
    call->behaviour = behaviourOf(slot, {Behaviour::Silent, Behaviour::Slow, Behaviour::Flood});
    call->socket = connectFrom(addressOf(slot), port_);
    call->startNs = call->nextKeyNs = nowNs();
    static const telnet_telopt_t options[] = {{TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
                                              {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                              {-1, 0, 0}};
    call->telnet = telnet_init(options, onEvent, 0, call.get());
    return call;
  }

  void readFrom(Call& call) {
    char bytes[65536];
    for (;;) {
      const ssize_t n = read(call.socket, bytes, sizeof bytes);
      if (n > 0) {
        // A silent caller does not even answer the telnet options.
        if (call.behaviour != Behaviour::Silent) telnet_recv(call.telnet, bytes, static_cast<size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) call.closedByHost = true;
      return;
    }
  }

  // The hostile callers' own moves; true when the call is over.
  bool act(Call& call, int64_t now) {
    switch (call.behaviour) {
      case Behaviour::Player:
        return call.script.done();
      case Behaviour::Slow:
        if (call.typed < std::strlen(kSlowName) && now >= call.nextKeyNs) {
          telnet_send(call.telnet, kSlowName + call.typed++, 1);
          call.nextKeyNs = now + kSlowKeyMs * kMs;
        }
        return call.received.find("Harbor Softlabs") != std::string::npos;
      case Behaviour::Flood: {
        static const std::string junk = [] {
          std::mt19937 random(7);
          std::string bytes(kFloodBytes, '\0');
          for (char& c : bytes) c = static_cast<char>(random());
          return bytes;
        }();
        while (call.flooded < junk.size()) {
          const ssize_t n = ::send(call.socket, junk.data() + call.flooded, junk.size() - call.flooded,
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n <= 0) break;
          call.flooded += static_cast<size_t>(n);
        }
        return call.flooded == junk.size() && now - call.startNs > kFloodCallMs * kMs;
      }
      default:  // silent: the host hangs up
        return false;
    }
  }

  // Ends a call, counting it; a host that hangs up on a player, or keeps a
  // silent caller past its silence limit, has failed it.
  void end(Call& call, bool timedOut, int slot) {
    const bool player = call.behaviour == Behaviour::Player;
    if (timedOut || (player && !call.script.done()))
      figures_.fail("telnet slot " + std::to_string(slot) + (timedOut ? ": stalled, " : ": hung up, ") +
                    (player ? std::string("waiting for ") + call.script.waitingFor() : behaviourName(call.behaviour)));
    {
      std::lock_guard<std::mutex> lock(figures_.mutex);
      ++figures_.calls;
      ++(player ? figures_.players : figures_.hostile);
    }
    telnet_free(call.telnet);
    close(call.socket);
  }

  void run() override {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<std::unique_ptr<Call>> calls(static_cast<size_t>(slots_));
    epoll_event events[256];
    for (;;) {
      const int64_t now = nowNs();
      bool anyOpen = false;
      for (int slot = 0; slot < slots_; ++slot) {
        std::unique_ptr<Call>& call = calls[static_cast<size_t>(slot)];
        if (!call && mayDial(slot, now)) {
          call = this->open(slot);
          if (call->socket < 0) {
            figures_.fail("telnet slot " + std::to_string(slot) + ": cannot connect");
            telnet_free(call->telnet);
            call.reset();
            callEnded(slot, now);
            continue;
          }
          epoll_event event{};
          event.events = EPOLLIN | EPOLLRDHUP;
          event.data.u64 = static_cast<uint64_t>(slot);
          epoll_ctl(epoll, EPOLL_CTL_ADD, call->socket, &event);
        }
        if (!call) continue;
        const bool timedOut = now - call->startNs > kCallTimeoutMs * kMs;
        if (act(*call, now) || call->closedByHost || timedOut) {
          end(*call, timedOut, slot);
          call.reset();
          callEnded(slot, now);
        }
        anyOpen = anyOpen || call;
      }
      if (!anyOpen && draining()) break;
      const int n = epoll_wait(epoll, events, 256, 10);
      for (int i = 0; i < n; ++i)
        if (calls[events[i].data.u64]) readFrom(*calls[events[i].data.u64]);
    }
    close(epoll);
  }
};

// --- callers on a socket of their own: RLogin and SSH ----------------------

// One call of a kind whose calls are each moved on when their socket is
// readable and at every turn of the loop.
class PolledCall {
 public:
  PolledCall(Behaviour behaviour, int64_t startNs) : behaviour_(behaviour), startNs_(startNs) {}
  virtual ~PolledCall() = default;
  Behaviour behaviour() const { return behaviour_; }
  int64_t startNs() const { return startNs_; }
  bool closedByHost() const { return closedByHost_; }
  // The socket to wait on; -1 when the call could not be made.
  virtual int fd() const = 0;
  virtual void readable(Figures& figures) = 0;
  // A player that has played; a hostile caller waits to be hung up on.
  bool over() const { return behaviour_ == Behaviour::Player && played(); }
  virtual bool played() const = 0;
  virtual const char* waitingFor() const = 0;

 protected:
  Behaviour behaviour_;
  int64_t startNs_;
  bool closedByHost_ = false;
};

// A kind whose calls are PolledCalls, all on one epoll loop.
class PolledCallers : public CallerKind {
 public:
  using CallerKind::CallerKind;

 protected:
  virtual std::unique_ptr<PolledCall> open(int slot, int64_t now) = 0;

 private:
  // Ends a call, counting it; a host that hangs up on a player, or never on
  // a hostile caller, has failed it.
  void end(const PolledCall& call, bool timedOut, int slot) {
    const bool player = call.behaviour() == Behaviour::Player;
    if (timedOut || (player && !call.played()))
      figures_.fail(name_ + " slot " + std::to_string(slot) + (timedOut ? ": stalled, " : ": hung up, ") +
                    (player ? std::string("waiting for ") + call.waitingFor() : behaviourName(call.behaviour())));
    std::lock_guard<std::mutex> lock(figures_.mutex);
    ++figures_.calls;
    ++(player ? figures_.players : figures_.hostile);
  }

  void run() override {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<std::unique_ptr<PolledCall>> calls(static_cast<size_t>(slots_));
    epoll_event events[256];
    for (;;) {
      const int64_t now = nowNs();
      bool anyOpen = false;
      for (int slot = 0; slot < slots_; ++slot) {
        std::unique_ptr<PolledCall>& call = calls[static_cast<size_t>(slot)];
        if (!call && mayDial(slot, now)) {
          call = open(slot, now);
          if (call->fd() < 0) {
            figures_.fail(name_ + " slot " + std::to_string(slot) + ": cannot connect");
            call.reset();
            callEnded(slot, now);
            continue;
          }
          epoll_event event{};
          event.events = EPOLLIN | EPOLLRDHUP;
          event.data.u64 = static_cast<uint64_t>(slot);
          epoll_ctl(epoll, EPOLL_CTL_ADD, call->fd(), &event);
          call->readable(figures_);
        }
        if (!call) continue;
        const bool timedOut = now - call->startNs() > kCallTimeoutMs * kMs;
        if (call->over() || call->closedByHost() || timedOut) {
          end(*call, timedOut, slot);
          call.reset();  // closes its socket, which leaves the epoll set
          callEnded(slot, now);
        }
        anyOpen = anyOpen || call;
      }
      if (!anyOpen && draining()) break;
      const int n = epoll_wait(epoll, events, 256, 10);
      for (int i = 0; i < n; ++i)
        if (calls[events[i].data.u64]) calls[events[i].data.u64]->readable(figures_);
    }
    close(epoll);
  }
};

// An RLogin caller: a player names itself in the handshake; hostile ones
// send half a handshake, one past the host's size limit, or nothing.
class RloginCall : public PolledCall {
 public:
  RloginCall(Behaviour behaviour, int64_t startNs, const std::string& address, int port)
      : PolledCall(behaviour, startNs), socket_(connectFrom(address, port)) {
    if (socket_ < 0) return;
    const std::string opening = openingFor(behaviour);
    if (!opening.empty()) ::send(socket_, opening.data(), opening.size(), MSG_NOSIGNAL);
  }
  ~RloginCall() override {
    if (socket_ >= 0) close(socket_);
  }
  int fd() const override { return socket_; }
  void readable(Figures& figures) override {
    std::string received;
    closedByHost_ = !readAll(socket_, received) || closedByHost_;
    if (behaviour_ != Behaviour::Player || received.empty()) return;
    const std::string keys = script_.received(received.data(), received.size(), startNs_, nowNs(), figures);
    if (!keys.empty()) ::send(socket_, keys.data(), keys.size(), MSG_NOSIGNAL);
  }
  bool played() const override { return script_.done(); }
  const char* waitingFor() const override { return script_.waitingFor(); }

 private:
  static constexpr size_t kOversized = 2000;  // over the host's handshake limit of 1024 bytes

  static std::string openingFor(Behaviour behaviour) {
    switch (behaviour) {
      case Behaviour::Player: return std::string(2, '\0') + "RLogin Soak Caller" + '\0' + "ansi/38400" + '\0';
      case Behaviour::HalfHandshake: return std::string(2, '\0') + "RLogin Soak";
      case Behaviour::OversizedHandshake: return std::string(1, '\0') + std::string(kOversized, 'x');
      default: return {};
    }
  }

  int socket_;
  PlayerScript script_{"RLogin Soak Caller", true};
};

class RloginCallers : public PolledCallers {
 public:
  using PolledCallers::PolledCallers;

 private:
  std::unique_ptr<PolledCall> open(int slot, int64_t now) override {
    const Behaviour behaviour =
        behaviourOf(slot, {Behaviour::HalfHandshake, Behaviour::OversizedHandshake, Behaviour::Silent});
    return std::make_unique<RloginCall>(behaviour, now, addressOf(slot), port_);
  }
};

// An SSH caller. A player is a session on libssh's client API without
// blocking (key exchange, the "none" logon, a pty, the shell), its user
// name its name; a hostile one is a bare socket that opens with a line that
// is no SSH banner, or with a banner and then nothing, stalling the key
// exchange.
class SshCall : public PolledCall {
 public:
  SshCall(Behaviour behaviour, int64_t startNs, const std::string& address, int port)
      : PolledCall(behaviour, startNs), socket_(connectFrom(address, port)) {
    if (socket_ < 0) return;
    if (behaviour != Behaviour::Player) {
      const std::string opening =
          behaviour == Behaviour::JunkBanner ? "GET / HTTP/1.1\r\nHost: soak\r\n\r\n" : "SSH-2.0-SoakStall\r\n";
      ::send(socket_, opening.data(), opening.size(), MSG_NOSIGNAL);
      return;
    }
    session_ = ssh_new();
    int no = 0;
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(session_, SSH_OPTIONS_FD, &socket_);
    ssh_options_set(session_, SSH_OPTIONS_HOST, "127.0.0.1");
    ssh_options_set(session_, SSH_OPTIONS_USER, "SSH Soak Caller");
    ssh_set_blocking(session_, 0);
  }
  ~SshCall() override {
    if (channel_) ssh_channel_free(channel_);
    if (session_) ssh_free(session_);
    if (socket_ >= 0) close(socket_);  // libssh does not close a descriptor it was given
  }
  int fd() const override { return socket_; }
  void readable(Figures& figures) override {
    if (!session_) {
      std::string ignored;
      closedByHost_ = !readAll(socket_, ignored) || closedByHost_;
      return;
    }
    if (step_ != Step::Open && !advance()) closedByHost_ = true;
    if (step_ != Step::Open) return;
    char bytes[65536];
    int n;
    while ((n = ssh_channel_read_nonblocking(channel_, bytes, sizeof bytes, 0)) > 0) {
      const std::string keys = script_.received(bytes, static_cast<size_t>(n), startNs_, nowNs(), figures);
      if (!keys.empty()) ssh_channel_write(channel_, keys.data(), static_cast<uint32_t>(keys.size()));
    }
    if (n < 0 || ssh_channel_is_eof(channel_) || !ssh_is_connected(session_)) closedByHost_ = true;
  }
  bool played() const override { return script_.done(); }
  const char* waitingFor() const override {
    return step_ == Step::Open ? script_.waitingFor() : "the SSH session to open";
  }

 private:
  using Step = bench::SshStep;

  bool advance() { return bench::advanceSshSession(session_, channel_, step_); }

  int socket_;
  ssh_session session_ = nullptr;
  ssh_channel channel_ = nullptr;
  Step step_ = Step::Connect;
  PlayerScript script_{"SSH Soak Caller", true};
};

class SshCallers : public PolledCallers {
 public:
  using PolledCallers::PolledCallers;

 private:
  std::unique_ptr<PolledCall> open(int slot, int64_t now) override {
    const Behaviour behaviour =
        behaviourOf(slot, {Behaviour::JunkBanner, Behaviour::KeyExchangeStall, Behaviour::KeyExchangeStall});
    return std::make_unique<SshCall>(behaviour, now, addressOf(slot), port_);
  }
};

// --- web ------------------------------------------------------------------

class WebCallers : public CallerKind {
 public:
  using CallerKind::CallerKind;

 private:
  struct Call {
    WebCallers* owner = nullptr;
    int slot = 0;
    Behaviour behaviour = Behaviour::Player;
    lws* wsi = nullptr;
    PlayerScript script{"Web Soak Caller"};
    std::string received, toSend;
    bool sendText = false;
    int64_t startNs = 0, badFrameNs = 0;
    bool badFrameSent = false, closed = false, hangUp = false;
  };

  static constexpr size_t kOversizedFrame = 2000;  // over the host's limit of 1024

  static int onEvent(lws*, lws_callback_reasons reason, void* user, void* in, size_t length) {
    auto* call = static_cast<Call*>(user);
    if (!call) return 0;
    switch (reason) {
      case LWS_CALLBACK_CLIENT_RECEIVE:
        call->owner->receive(*call, static_cast<const char*>(in), length);
        return 0;
      case LWS_CALLBACK_CLIENT_WRITEABLE:
        return call->owner->writable(*call);
      case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
      case LWS_CALLBACK_CLIENT_CLOSED:
      case LWS_CALLBACK_WSI_DESTROY:
        call->closed = true;
        call->wsi = nullptr;
        return 0;
      default:
        return 0;
    }
  }

  void receive(Call& call, const char* bytes, size_t n) {
    if (call.behaviour != Behaviour::Player) {
      call.received.append(bytes, n);
      if (call.behaviour == Behaviour::BadFrame && !call.badFrameSent &&
          call.received.find("What is your name? ") != std::string::npos) {
        call.badFrameSent = true;
        call.badFrameNs = nowNs();
        // Every other bad caller sends text that is not UTF-8, the rest a
        // frame over the size limit.
        call.sendText = call.slot % 20 < 10;
        call.toSend = call.sendText ? std::string("\xC3\x28\xFF\xFE", 4) : std::string(kOversizedFrame, 'x');
        lws_callback_on_writable(call.wsi);
      }
      return;
    }
    const std::string keys = call.script.received(bytes, n, call.startNs, nowNs(), figures_);
    if (keys.empty()) return;
    call.toSend += keys;
    lws_callback_on_writable(call.wsi);
  }

  int writable(Call& call) {
    if (call.hangUp) return -1;
    if (call.toSend.empty()) return 0;
    std::string frame(LWS_PRE + call.toSend.size(), '\0');
    std::memcpy(frame.data() + LWS_PRE, call.toSend.data(), call.toSend.size());
    lws_write(call.wsi, reinterpret_cast<unsigned char*>(frame.data() + LWS_PRE), call.toSend.size(),
              call.sendText ? LWS_WRITE_TEXT : LWS_WRITE_BINARY);
    call.toSend.clear();
    return 0;
  }

  void connect(Call& call) {
    const std::string address = addressOf(call.slot);
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    lws_client_connect_info info{};
    info.context = context_;
    info.address = "127.0.0.1";
    info.port = port_;
    info.path = "/ws";
    info.host = host.c_str();
    info.origin = host.c_str();  // the library puts "http://" before it
    info.iface = address.c_str();
    info.ietf_version_or_minus_one = -1;
    info.userdata = &call;
    info.local_protocol_name = "soak";
    call.wsi = lws_client_connect_via_info(&info);
    if (!call.wsi) call.closed = true;
  }

  // A player hangs up once it has played; a bad caller a second after its
  // bad frame if the host has not closed the call by then.
  void tick(Call& call, int64_t now) {
    if (call.closed || call.hangUp) return;
    const bool timedOut = now - call.startNs > kCallTimeoutMs * kMs;
    if (call.script.done() || timedOut || (call.badFrameSent && now - call.badFrameNs > 1000 * kMs)) {
      if (timedOut) figures_.fail("web slot " + std::to_string(call.slot) + ": stalled, " + behaviourName(call.behaviour));
      call.hangUp = true;
      lws_callback_on_writable(call.wsi);
    }
  }

  void end(Call& call) {
    const bool player = call.behaviour == Behaviour::Player;
    if (player && !call.script.done())
      figures_.fail("web slot " + std::to_string(call.slot) + ": closed, waiting for " + call.script.waitingFor());
    std::lock_guard<std::mutex> lock(figures_.mutex);
    ++figures_.calls;
    ++(player ? figures_.players : figures_.hostile);
  }

  // The callers' clock, every 10 ms on the library's own loop.
  struct Tick {
    lws_sorted_usec_list_t sul{};  // first, so that the timer's callback finds the rest
    WebCallers* self = nullptr;
  };
  static void onTick(lws_sorted_usec_list_t* sul) { reinterpret_cast<Tick*>(sul)->self->ticking(); }

  void ticking() {
    const int64_t now = nowNs();
    bool anyOpen = false;
    for (int slot = 0; slot < slots_; ++slot) {
      std::unique_ptr<Call>& call = calls_[static_cast<size_t>(slot)];
      if (call && call->closed) {
        end(*call);
        ended_.push_back(std::move(call));  // the library may still name it until its context goes
        callEnded(slot, now);
      }
      if (!call && mayDial(slot, now)) {
        call = std::make_unique<Call>();
        call->owner = this;
        call->slot = slot;
        call->behaviour = behaviourOf(slot, {Behaviour::Silent, Behaviour::BadFrame, Behaviour::BadFrame});
        call->startNs = now;
        connect(*call);
      }
      if (call) tick(*call, now);
      anyOpen = anyOpen || call;
    }
    if (!anyOpen && draining()) {
      finished_ = true;
      return;
    }
    lws_sul_schedule(context_, 0, &tick_.sul, onTick, 10 * LWS_US_PER_MS);
  }

  void run() override {
    static const lws_protocols protocols[] = {{"soak", onEvent, 0, 65536, 0, nullptr, 0}, {}};
    lws_set_log_level(0, nullptr);
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    context_ = lws_create_context(&info);
    calls_.clear();
    calls_.resize(static_cast<size_t>(slots_));
    finished_ = false;
    tick_ = Tick{};
    tick_.self = this;
    lws_sul_schedule(context_, 0, &tick_.sul, onTick, 1);
    while (!finished_) lws_service(context_, 0);
    lws_context_destroy(context_);
    ended_.clear();
  }

  lws_context* context_ = nullptr;
  std::vector<std::unique_ptr<Call>> calls_, ended_;
  Tick tick_;
  bool finished_ = false;
};

// --- the host -------------------------------------------------------------

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
std::string procFile(pid_t pid, const std::string& name) { return fileText("/proc/" + std::to_string(pid) + "/" + name); }

struct HostState {
  int descriptors = 0;
  long rssKb = 0;
  double cpuS = 0, childrenCpuS = 0;  // the host's own, and its ended calls' and doors'
};

HostState stateOf(pid_t pid) {
  HostState state;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    ++state.descriptors;
  std::istringstream status(procFile(pid, "status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) state.rssKb = std::atol(line.c_str() + 6);
  const std::string stat = procFile(pid, "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<double> times;
  std::string field;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (int i = 3; i <= 17 && fields >> field; ++i)
    if (i >= 14) times.push_back(std::stod(field) / tick);
  if (times.size() == 4) state.cpuS = times[0] + times[1], state.childrenCpuS = times[2] + times[3];
  return state;
}

int runningChildren(pid_t pid) {
  std::istringstream children(procFile(pid, "task/" + std::to_string(pid) + "/children"));
  int n = 0;
  for (std::string child; children >> child;) ++n;
  return n;
}

// Waits until every call has ended at the host and its descriptors have
// settled, then takes its state.
HostState idleState(pid_t host) {
  for (int i = 0; i < 300 && runningChildren(host) > 0; ++i) usleep(100000);
  HostState state = stateOf(host);
  for (int i = 0; i < 50; ++i) {
    usleep(200000);
    const HostState again = stateOf(host);
    if (again.descriptors == state.descriptors) return again;
    state = again;
  }
  return state;
}

void printState(const char* when, const HostState& state) {
  std::printf("  host %-16s %4d descriptors, RSS %6ld kB, CPU %.2f s (its calls and doors %.2f s)\n", when,
              state.descriptors, state.rssKb, state.cpuS, state.childrenCpuS);
}

std::string quantiles(std::vector<double> v) {
  if (v.empty()) return "none";
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]; };
  char text[128];
  std::snprintf(text, sizeof text, "%zu, median %.3f ms, p99 %.3f ms, max %.3f ms", v.size(), at(0.5), at(0.99),
                at(1));
  return text;
}

// The host's ports, one for each kind of caller.
struct Ports {
  int telnet, web, rlogin, ssh;
};

pid_t startHost(const std::string& dir, const Ports& ports) {
  const pid_t host = fork();
  if (host == 0) {
    redirectStdio(dir + "/host.log");
    const std::vector<std::string> args = {"parrotone-host",
                                           "--listen=127.0.0.1:" + std::to_string(ports.telnet),
                                           "--web=127.0.0.1:" + std::to_string(ports.web),
                                           "--rlogin=127.0.0.1:" + std::to_string(ports.rlogin),
                                           "--ssh=127.0.0.1:" + std::to_string(ports.ssh),
                                           "--nodes=" + std::to_string(kNodes),
                                           "--silence-limit=" + std::to_string(kSilenceLimitS),
                                           std::string("--door=") + PARROTONE_BINARY,
                                           "--dir=" + dir};
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(PARROTONE_HOST_BINARY, argv.data());
    _exit(127);
  }
  return host;
}

// Runs every kind for the given seconds, then lets their calls end.
void runFor(std::vector<std::unique_ptr<CallerKind>>& kinds, int seconds) {
  for (auto& kind : kinds) kind->start();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (auto& kind : kinds) kind->drain();
}

int callsServed(std::vector<std::unique_ptr<CallerKind>>& kinds) {
  int calls = 0;
  for (auto& kind : kinds) calls += kind->figures().calls;
  return calls;
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 1;
  const int callers = argc > 2 ? std::atoi(argv[2]) : 250;
  signal(SIGPIPE, SIG_IGN);
  char pattern[] = "/tmp/parrotone-host-soak-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const Ports ports{freeLoopbackPort(), freeLoopbackPort(), freeLoopbackPort(), freeLoopbackPort()};
  const pid_t host = startHost(dir, ports);
  for (int i = 0; i < 200 && fileText(dir + "/host.log").find("web page on") == std::string::npos; ++i) usleep(50000);
  const HostState start = stateOf(host);

  std::vector<std::unique_ptr<CallerKind>> kinds;
  const int fifth = callers / 5;
  kinds.push_back(std::make_unique<TelnetCallers>("telnet", 0, ports.telnet, callers - 3 * fifth));
  kinds.push_back(std::make_unique<WebCallers>("web", 1, ports.web, fifth));
  kinds.push_back(std::make_unique<RloginCallers>("rlogin", 2, ports.rlogin, fifth));
  kinds.push_back(std::make_unique<SshCallers>("ssh", 3, ports.ssh, fifth));

  const int totalS = std::max(20, static_cast<int>(minutes * 60));
  const int warmUpS = std::max(10, totalS / 4);
  runFor(kinds, warmUpS);
  const HostState warm = idleState(host);
  const int warmCalls = callsServed(kinds);
  runFor(kinds, totalS - warmUpS);
  const HostState end = idleState(host);
  const int mainCalls = callsServed(kinds) - warmCalls;
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);

  std::printf("parrotone-host soak: --nodes=%d, %d callers at once, %d s (warm-up %d s), %d calls served\n", kNodes,
              callers, totalS, warmUpS, warmCalls + mainCalls);
  printState("at the start:", start);
  printState("after warm-up:", warm);
  printState("at the end:", end);
  bool failed = false;
  for (auto& kind : kinds) {
    Figures& f = kind->figures();
    std::printf("  %s: %d calls (%d players, %d hostile), %d failed\n", kind->name().c_str(), f.calls, f.players,
                f.hostile, f.failed);
    for (const std::string& why : f.failures) std::printf("    %s\n", why.c_str());
    std::printf("    to the %s: %s\n", kind->name() == "telnet" || kind->name() == "web" ? "name prompt" : "version screen",
                quantiles(f.promptMs).c_str());
    std::printf("    digit to lit cell:  %s\n", quantiles(f.digitMs).c_str());
    failed = failed || f.failed > 0 || f.players == 0;
  }
  const long grownKb = end.rssKb - warm.rssKb;
  const int grownFds = end.descriptors - warm.descriptors;
  std::printf("  after warm-up to the end, %d calls: descriptors %+d (tolerance %d), RSS %+ld kB (tolerance %ld kB, "
              "%.0f bytes a call)\n",
              mainCalls, grownFds, kDescriptorTolerance, grownKb, kRssToleranceKb,
              mainCalls ? static_cast<double>(kRssToleranceKb) * 1024 / mainCalls : 0);
  if (grownFds > kDescriptorTolerance) std::printf("  FAILED: the host's descriptors grow with the calls served\n");
  if (grownKb > kRssToleranceKb) std::printf("  FAILED: the host's memory grows with the calls served\n");
  failed = failed || grownFds > kDescriptorTolerance || grownKb > kRssToleranceKb;
  if (failed) std::printf("  the host's log: %s/host.log\n", dir.c_str());
  else std::filesystem::remove_all(dir);
  return failed ? 1 : 0;
}
