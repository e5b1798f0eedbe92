// What a caller meets, each figure beside its floor measured in the same run
// on the same kind of descriptor, with the ratio of the two. The door runs
// as a BBS starts it for a caller it hands over: --com1=fd:3 --telnet=off
// --console=none, its DOOR.SYS naming COM1 at the lane's speed.
//
// - Digit to lit cell: a caller's digit to the first byte back, at the
//   common line speeds; floor: floor_answer, which reads a byte and writes
//   it back.
// - Start to the complete version screen; floor: floor_screen, which writes
//   the same bytes and exits.
// - Writes for the version screen, counted as the messages of a
//   SOCK_SEQPACKET socket pair (each write is one message).
// - Peak resident memory (VmHWM) and proportional memory (PSS) of the door
//   at the version screen's pause prompt.
//
// The benchmark's own threads run at a real-time priority where they may
// (the door and the floors it starts do not), so that a caller woken by its
// answer is not kept waiting behind the doors: the figures are the door's
// and the floor's, not the waking of the benchmark.
//
// The caller thinks THINK ms before each digit (the door has gone to sleep
// by then), and each lane's floor answers a byte after the same pause right
// after each digit, so door and floor meet the same machine; the figures of
// all lanes are also given pooled, for a p99 over hundreds of digits.
//
//   build-rel/bench/line_figures [DIGITS [STARTS [THINK]]]
//       (default 86 digits a lane, 602 in all; 20 starts; 20 ms)

#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/door_process.h"
#include "support/dos_text.h"

namespace {

int64_t nowNs() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

double msSince(int64_t startNs) { return static_cast<double>(nowNs() - startNs) / 1e6; }

enum class Kind { SocketPair, Tcp, SeqPacket };

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::SocketPair: return "socket pair";
    case Kind::Tcp: return "loopback TCP";
    case Kind::SeqPacket: return "seqpacket pair";
  }
  return "?";
}

// The door's end and the caller's end of a fresh line of that kind.
bool makeLine(Kind kind, int& doorEnd, int& callerEnd) {
  if (kind == Kind::Tcp) return loopbackPair(doorEnd, callerEnd);
  int fds[2];
  int type = kind == Kind::SeqPacket ? SOCK_SEQPACKET : SOCK_STREAM;
  if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, fds) != 0) return false;
  doorEnd = fds[0];
  callerEnd = fds[1];
  return true;
}

// Runs program in dir with the line's door end as its descriptor 3.
pid_t spawn(const std::vector<std::string>& argv, const std::string& dir, int doorEnd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  redirectStdio("/dev/null");
  if (chdir(dir.c_str()) != 0) _exit(126);
  if (doorEnd == 3)
    fcntl(3, F_SETFD, 0);
  else
    dup2(doorEnd, 3);  // the copy is not close-on-exec
  std::vector<char*> pointers;
  for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  execv(pointers[0], pointers.data());
  _exit(127);
}

std::vector<std::string> doorArgv() {
  return {PARROTONE_BINARY, "--com1=fd:3", "--telnet=off", "--console=none", "door.cfg"};
}

void stop(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A directory holding door.cfg and NODE1/DOOR.SYS at the given speed.
std::string bbsDirectory(int speed) {
  char templ[] = "/tmp/parrotone-figures-XXXXXX";
  std::string dir = mkdtemp(templ);
  mkdir((dir + "/NODE1").c_str(), 0755);
  std::ofstream(dir + "/door.cfg", std::ios::binary) << DoorConfig{.bbsName = "Bench BBS"}.text();
  std::ofstream(dir + "/NODE1/DOOR.SYS", std::ios::binary)
      << DoorSys{.comPort = "COM1:", .baudRate = std::to_string(speed), .userName = "Bench Caller",
                 .minutesLeft = "600"}
             .text();
  return dir;
}

// The caller's end of a line: what arrived, read as it comes.
struct Caller {
  int fd = -1;
  std::string received;
  int messages = 0;

  bool readSome(int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    ++messages;
    received.append(buf, static_cast<size_t>(n));
    return true;
  }
  bool waitFor(const std::string& text, size_t from, int timeoutMs = 30000) {
    const int64_t end = nowNs() + int64_t{timeoutMs} * 1'000'000;
    while (received.find(text, from) == std::string::npos)
      if (nowNs() > end || (!readSome(50) && !alive())) return false;
    return true;
  }
  bool waitForBytes(size_t count, int timeoutMs = 30000) {
    const int64_t end = nowNs() + int64_t{timeoutMs} * 1'000'000;
    while (received.size() < count)
      if (nowNs() > end || (!readSome(50) && !alive())) return false;
    return true;
  }
  bool alive() const {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0 || (p.revents & POLLIN);
  }
  void send(char c) { (void)::send(fd, &c, 1, MSG_NOSIGNAL); }
  // Blocks until the first byte after a send arrives; ms it took.
  double answerTime(char c) {
    const int64_t sent = nowNs();
    send(c);
    char buf[65536];
    ssize_t n;
    do n = read(fd, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    double ms = msSince(sent);
    if (n > 0) {
      ++messages;
      received.append(buf, static_cast<size_t>(n));
    }
    return n > 0 ? ms : -1;
  }
};

struct Figures {
  std::vector<double> ms;
  double at(double q) const {
    if (ms.empty()) return 0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
  }
  double median() const { return at(0.5); }
  double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// The digits lit between positions from and to of the stream.
std::vector<char> litDigits(const std::string& s, size_t from, size_t to) {
  std::vector<char> digits;
  for (size_t at = s.find("41m", from); at != std::string::npos && at < to; at = s.find("41m", at + 1))
    if (at + 3 < s.size() && s[at + 3] >= '1' && s[at + 3] <= '9') digits.push_back(s[at + 3]);
  return digits;
}

// The floor program on a line of its own, answering a byte after the same
// pause as a caller's digit.
struct FloorLine {
  pid_t pid = -1;
  Caller caller;

  explicit FloorLine(Kind kind) {
    int doorEnd;
    if (!makeLine(kind, doorEnd, caller.fd)) return;
    pid = spawn({FLOOR_ANSWER_BINARY, "3"}, "/", doorEnd);
    close(doorEnd);
  }
  ~FloorLine() {
    if (caller.fd >= 0) close(caller.fd);
    if (pid > 0) stop(pid);
  }
  void answer(int thinkMs, Figures& figures) {
    usleep(static_cast<useconds_t>(thinkMs) * 1000);
    const double ms = caller.answerTime('5');
    if (ms >= 0) figures.ms.push_back(ms);
  }
};

struct LaneFigures {
  Figures door, floor;
};

// Plays until digits of the caller's have been answered; after each digit
// the floor answers a byte after the same pause, so that both are measured
// under the same conditions of the machine.
LaneFigures playDoor(Kind kind, int speed, int digits, int thinkMs) {
  LaneFigures figures;
  const std::string dir = bbsDirectory(speed);
  int doorEnd, callerEnd;
  if (!makeLine(kind, doorEnd, callerEnd)) return figures;
  pid_t pid = spawn(doorArgv(), dir, doorEnd);
  close(doorEnd);
  FloorLine floor(kind);
  Caller caller;
  caller.fd = callerEnd;
  if (caller.waitFor("Harbor Softlabs", 0)) {
    caller.send('\r');
    if (caller.waitFor("\x1b[16;30H(", 0)) {
      caller.send('4');
      size_t scan = 0;
      while (static_cast<int>(figures.door.ms.size()) < digits) {
        if (!caller.waitFor("(Your Turn)", scan, 180000)) break;
        const size_t yourTurn = caller.received.find("(Your Turn)", scan);
        const size_t computerTurn = caller.received.rfind("(Computer's Turn)", yourTurn);
        scan = yourTurn + 1;
        bool ok = true;
        for (char d : litDigits(caller.received, computerTurn, yourTurn)) {
          usleep(static_cast<useconds_t>(thinkMs) * 1000);
          const size_t before = caller.received.size();
          const double ms = caller.answerTime(d);
          const std::string lit = std::string("41m") + d;
          ok = ms >= 0 && caller.waitFor(lit, before) && caller.waitFor("40m ", caller.received.find(lit, before));
          if (!ok) break;
          figures.door.ms.push_back(ms);
          floor.answer(thinkMs, figures.floor);
          if (static_cast<int>(figures.door.ms.size()) == digits) break;
        }
        if (!ok) break;
      }
    }
  }
  stop(pid);
  close(callerEnd);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return figures;
}

struct Lane {
  Kind kind;
  int speed;
  LaneFigures figures;
};

void printLatency(const char* name, const Figures& door, const Figures& floor) {
  const double floorMedian = std::max(floor.median(), 1e-6), floorP99 = std::max(floor.at(0.99), 1e-6);
  std::printf("%-20s | %3zu digits: median %.3f ms, p99 %.3f ms, max %.3f ms | floor median %.3f ms, "
              "p99 %.3f ms | ratio %.2fx median, %.2fx p99\n",
              name, door.ms.size(), door.median(), door.at(0.99), door.worst(), floor.median(), floor.at(0.99),
              door.median() / floorMedian, door.at(0.99) / floorP99);
}

std::string procFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

long fieldKb(const std::string& text, const std::string& field) {
  const size_t at = text.find("\n" + field + ":");
  const size_t start = at == std::string::npos ? text.rfind(field + ":", 0) : at + 1;
  if (start == std::string::npos) return -1;
  return std::atol(text.c_str() + start + field.size() + 1);
}

// The version screen as the caller gets it, with the door's memory at its
// pause prompt; the screen's bytes are left in screenFile for the floor.
std::string captureScreen(const std::string& dir, const std::string& screenFile, long& hwmKb, long& pssKb) {
  int doorEnd, callerEnd;
  if (!makeLine(Kind::SocketPair, doorEnd, callerEnd)) return {};
  pid_t pid = spawn(doorArgv(), dir, doorEnd);
  close(doorEnd);
  Caller caller;
  caller.fd = callerEnd;
  if (caller.waitFor("pause", 0))
    while (caller.readSome(300)) {
    }
  hwmKb = fieldKb(procFile(pid, "status"), "VmHWM");
  pssKb = fieldKb(procFile(pid, "smaps_rollup"), "Pss");
  stop(pid);
  close(callerEnd);
  std::ofstream(screenFile, std::ios::binary) << caller.received;
  return caller.received;
}

// Fork to the screen's last byte at the caller.
double startTime(const std::vector<std::string>& argv, const std::string& dir, size_t screenBytes, Kind kind,
                 int* messages = nullptr) {
  int doorEnd, callerEnd;
  if (!makeLine(kind, doorEnd, callerEnd)) return -1;
  const int64_t started = nowNs();
  pid_t pid = spawn(argv, dir, doorEnd);
  close(doorEnd);
  Caller caller;
  caller.fd = callerEnd;
  const bool complete = caller.waitForBytes(screenBytes);
  const double ms = msSince(started);
  if (messages) *messages = caller.messages;
  stop(pid);
  close(callerEnd);
  return complete ? ms : -1;
}

void printStartUp(int starts) {
  const std::string dir = bbsDirectory(38400);
  const std::string screenFile = dir + "/screen.bin";
  long hwmKb = -1, pssKb = -1;
  const std::string screen = captureScreen(dir, screenFile, hwmKb, pssKb);
  if (screen.empty()) {
    std::printf("the door showed no version screen\n");
    return;
  }
  int writes = 0;
  startTime(doorArgv(), dir, screen.size(), Kind::SeqPacket, &writes);
  Figures door, floor;
  for (int i = 0; i < starts; ++i) {
    door.ms.push_back(startTime(doorArgv(), dir, screen.size(), Kind::SocketPair));
    floor.ms.push_back(startTime({FLOOR_SCREEN_BINARY, "3", screenFile}, dir, screen.size(), Kind::SocketPair));
  }
  std::printf("version screen: %zu bytes in %d writes\n", screen.size(), writes);
  std::printf("start to complete version screen, socket pair, %d starts: median %.3f ms, max %.3f ms | floor median "
              "%.3f ms, max %.3f ms | ratio %.1fx median, worst run %.1fx the floor's median\n",
              starts, door.median(), door.worst(), floor.median(), floor.worst(), door.median() / floor.median(),
              door.worst() / floor.median());
  std::printf("door at the pause prompt: peak resident (VmHWM) %ld kB, PSS %ld kB\n", hwmKb, pssKb);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  const int digits = argc > 1 ? std::atoi(argv[1]) : 86;
  const int starts = argc > 2 ? std::atoi(argv[2]) : 20;
  const int thinkMs = argc > 3 ? std::atoi(argv[3]) : 20;
  signal(SIGPIPE, SIG_IGN);
  sched_param priority{};
  priority.sched_priority = 1;
  const bool realTime = sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) == 0;
  std::printf("callers at %s\n", realTime ? "real-time priority" : "normal priority (no permission for more)");
  printStartUp(starts);

  std::vector<Lane> lanes;
  for (int speed : {2400, 9600, 19200, 38400, 57600, 115200}) lanes.push_back({Kind::SocketPair, speed, {}});
  lanes.push_back({Kind::Tcp, 38400, {}});
  std::vector<std::thread> threads;
  for (Lane& lane : lanes)
    threads.emplace_back([&lane, digits, thinkMs] { lane.figures = playDoor(lane.kind, lane.speed, digits, thinkMs); });
  for (std::thread& t : threads) t.join();
  std::printf("digit to the first byte of its lit cell, one door a lane, all lanes at once, %d ms thought:\n",
              thinkMs);
  Figures pooledDoor, pooledFloor;
  for (const Lane& lane : lanes) {
    const std::string name = std::string(kindName(lane.kind)) + " " + std::to_string(lane.speed) + " bps";
    const LaneFigures& figures = lane.figures;
    printLatency(name.c_str(), figures.door, figures.floor);
    pooledDoor.ms.insert(pooledDoor.ms.end(), figures.door.ms.begin(), figures.door.ms.end());
    pooledFloor.ms.insert(pooledFloor.ms.end(), figures.floor.ms.begin(), figures.floor.ms.end());
  }
  printLatency("all lanes pooled", pooledDoor, pooledFloor);
  return 0;
}
