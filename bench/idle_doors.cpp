// Many doors on one machine, each with a caller connected on loopback and
// waiting at a key prompt (the version screen's pause): the time each door
// takes from its start to that screen, the CPU all of them use together
// while they wait, and the memory of one door.
//
//   build/bench/idle_doors [DOORS [SECONDS]]     (default 200 doors, 10 s)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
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
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 20000;

int64_t nowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string doorBinary() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/')) + "/../parrotone";
}

// A connected pair of loopback TCP sockets: what a BBS accepted, and its caller.
bool loopbackPair(int& accepted, int& caller) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  caller = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = ok && caller >= 0 && connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  accepted = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (listener >= 0) close(listener);
  return accepted >= 0;
}

std::string doorSys(int node) {
  std::vector<std::string> lines(38, "0");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[3] = std::to_string(node);
  lines[9] = "Idle Caller " + std::to_string(node);
  lines[18] = "60";
  lines[19] = "GR";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct Door {
  pid_t pid = -1;
  int caller = -1;
  std::string received;
  double startMs = 0;  // from fork to the pause prompt at the caller
};

void readAvailable(Door& door) {
  char buffer[4096];
  ssize_t n;
  while ((n = recv(door.caller, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
    door.received.append(buffer, static_cast<size_t>(n));
}

bool startDoor(Door& door, const fs::path& dir, int node, const std::string& binary) {
  const std::string name = "node" + std::to_string(node);
  fs::create_directories(dir / name);
  std::ofstream(dir / name / "DOOR.SYS", std::ios::binary) << doorSys(node);
  std::ofstream(dir / (name + ".cfg"), std::ios::binary) << "GAP\r\n" << name << "\r\nBench BBS\r\nSysop\r\n0\r\n";
  int line = -1;
  if (!loopbackPair(line, door.caller)) return false;
  const int64_t started = nowUs();
  door.pid = fork();
  if (door.pid == 0) {
    dup2(line, 3);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    const std::string config = name + ".cfg";
    execl(binary.c_str(), binary.c_str(), "--com1=fd:3", "--console=none", config.c_str(), nullptr);
    _exit(127);
  }
  close(line);
  while (door.received.find("pause") == std::string::npos) {
    if (nowUs() - started > int64_t{kStartTimeoutMs} * 1000) return false;
    pollfd p{door.caller, POLLIN, 0};
    poll(&p, 1, 100);
    readAvailable(door);
  }
  door.startMs = static_cast<double>(nowUs() - started) / 1000.0;
  return true;
}

std::string procFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// CPU seconds the process has run: from the scheduler's nanosecond count
// where the kernel keeps it, else from the tick counts of /proc/PID/stat.
double cpuSeconds(pid_t pid) {
  std::istringstream schedstat(procFile(pid, "schedstat"));
  long long runNs = 0;
  if (schedstat >> runNs && runNs > 0) return static_cast<double>(runNs) / 1e9;
  const std::string stat = procFile(pid, "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A field of /proc/PID/status or smaps_rollup, in kB.
long memoryKb(pid_t pid, const char* file, const char* field) {
  std::istringstream lines(procFile(pid, file));
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(lines, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 200;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  signal(SIGPIPE, SIG_IGN);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  char pattern[] = "/tmp/parrotone-idle-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir(pattern);
  const std::string binary = doorBinary();
  std::vector<Door> doors(static_cast<size_t>(count));
  int started = 0;
  for (Door& door : doors) {
    if (!startDoor(door, dir, started + 1, binary)) {
      std::fprintf(stderr, "door %d did not reach its key prompt\n", started + 1);
      break;
    }
    ++started;
  }
  doors.resize(static_cast<size_t>(started));

  std::vector<double> startTimes, cpuBefore;
  for (const Door& door : doors) {
    startTimes.push_back(door.startMs);
    cpuBefore.push_back(cpuSeconds(door.pid));
  }
  const int64_t t0 = nowUs();
  while (nowUs() - t0 < int64_t{seconds} * 1'000'000) {
    usleep(100 * 1000);
    for (Door& door : doors) readAvailable(door);
  }
  const double wall = static_cast<double>(nowUs() - t0) / 1e6;
  double cpu = 0;
  long peakKb = 0, pssKb = 0;
  std::vector<double> peaks;
  for (size_t i = 0; i < doors.size(); ++i) {
    cpu += cpuSeconds(doors[i].pid) - cpuBefore[i];
    const long peak = memoryKb(doors[i].pid, "status", "VmHWM");
    peaks.push_back(static_cast<double>(peak));
    peakKb = std::max(peakKb, peak);
    pssKb += memoryKb(doors[i].pid, "smaps_rollup", "Pss");
  }

  std::printf("doors waiting at a key prompt: %d\n", started);
  std::printf("start-up to the version screen: median %.1f ms, slowest %.1f ms\n", median(startTimes),
              startTimes.empty() ? 0.0 : *std::max_element(startTimes.begin(), startTimes.end()));
  std::printf("CPU of all %d doors over %.1f s: %.3f %% of one core (goal: under 5 %%)\n", started, wall,
              100.0 * cpu / wall);
  std::printf("peak resident memory of one door: median %.0f kB, largest %ld kB (goal: at most 8192 kB)\n",
              median(peaks), peakKb);
  std::printf("proportional memory (shared pages split): %.0f kB per door\n",
              started ? static_cast<double>(pssKb) / started : 0.0);

  for (Door& door : doors) kill(door.pid, SIGKILL);
  for (Door& door : doors) {
    waitpid(door.pid, nullptr, 0);
    close(door.caller);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return started == count ? 0 : 1;
}
