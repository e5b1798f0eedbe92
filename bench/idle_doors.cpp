// Many doors on one machine, each with a caller connected on loopback and
// waiting at a key prompt (the version screen's pause): the time each door
// takes from its start to that screen, the CPU all of them use together
// while they wait, and the memory of one door.
//
//   build/bench/idle_doors [DOORS [SECONDS]]     (default 200 doors, 10 s)

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/dos_text.h"
#include "support/loopback_door.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 20000;

int64_t nowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// One door of the many, and how long it took from its start to the pause
// prompt at its caller.
struct IdleDoor {
  LoopbackDoor door;
  double startMs = 0;
};

bool startDoor(IdleDoor& idle, const fs::path& dir, int node) {
  const std::string name = "node" + std::to_string(node);
  fs::create_directories(dir / name);
  std::ofstream(dir / name / "DOOR.SYS", std::ios::binary)
      << DoorSys{.comPort = "COM1:", .baudRate = "38400", .node = std::to_string(node),
                 .userName = "Idle Caller " + std::to_string(node), .minutesLeft = "60", .graphics = "GR", .blank = "0"}
             .text();
  std::ofstream(dir / (name + ".cfg"), std::ios::binary)
      << DoorConfig{.dropDir = name, .bbsName = "Bench BBS", .sysopName = "Sysop"}.text();
  const int64_t started = nowUs();
  if (!idle.door.start(dir.string(), {name + ".cfg"}, "/dev/null") || !idle.door.waitFor("pause", kStartTimeoutMs))
    return false;
  idle.startMs = static_cast<double>(nowUs() - started) / 1000.0;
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

// A number field of /proc/PID/status or smaps_rollup (memory in kB).
long procNumber(pid_t pid, const char* file, const char* field) {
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
  std::vector<std::unique_ptr<IdleDoor>> doors;
  while (static_cast<int>(doors.size()) < count) {
    auto idle = std::make_unique<IdleDoor>();
    if (!startDoor(*idle, dir, static_cast<int>(doors.size()) + 1)) {
      std::fprintf(stderr, "door %zu did not reach its key prompt\n", doors.size() + 1);
      break;
    }
    doors.push_back(std::move(idle));
  }
  const int started = static_cast<int>(doors.size());

  std::vector<double> startTimes, cpuBefore, wakeUpsBefore;
  for (const auto& idle : doors) {
    startTimes.push_back(idle->startMs);
    cpuBefore.push_back(cpuSeconds(idle->door.pid()));
    wakeUpsBefore.push_back(static_cast<double>(procNumber(idle->door.pid(), "status", "voluntary_ctxt_switches")));
  }
  const int64_t t0 = nowUs();
  while (nowUs() - t0 < int64_t{seconds} * 1'000'000) {
    usleep(100 * 1000);
    for (auto& idle : doors) idle->door.readWaiting();
  }
  const double wall = static_cast<double>(nowUs() - t0) / 1e6;
  double cpu = 0;
  long peakKb = 0, pssKb = 0;
  std::vector<double> peaks, wakeUps;
  for (size_t i = 0; i < doors.size(); ++i) {
    const pid_t pid = doors[i]->door.pid();
    cpu += cpuSeconds(pid) - cpuBefore[i];
    wakeUps.push_back(static_cast<double>(procNumber(pid, "status", "voluntary_ctxt_switches")) - wakeUpsBefore[i]);
    const long peak = procNumber(pid, "status", "VmHWM");
    peaks.push_back(static_cast<double>(peak));
    peakKb = std::max(peakKb, peak);
    pssKb += procNumber(pid, "smaps_rollup", "Pss");
  }

  std::printf("doors waiting at a key prompt: %d\n", started);
  std::printf("start-up to the version screen: median %.1f ms, slowest %.1f ms\n", median(startTimes),
              startTimes.empty() ? 0.0 : *std::max_element(startTimes.begin(), startTimes.end()));
  std::printf("CPU of all %d doors over %.1f s: %.3f %% of one core (goal: under 5 %%)\n", started, wall,
              100.0 * cpu / wall);
  std::printf("wake-ups of one door over %.1f s: median %.0f, most %.0f (goal: at most 2 in 30 s)\n", wall,
              median(wakeUps), wakeUps.empty() ? 0.0 : *std::max_element(wakeUps.begin(), wakeUps.end()));
  std::printf("peak resident memory of one door: median %.0f kB, largest %ld kB (goal: at most 8192 kB)\n",
              median(peaks), peakKb);
  std::printf("proportional memory (shared pages split): %.0f kB per door\n",
              started ? static_cast<double>(pssKb) / started : 0.0);

  for (const auto& idle : doors) kill(idle->door.pid(), SIGKILL);
  doors.clear();  // each door's end is collected as it goes
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return started == count ? 0 : 1;
}
