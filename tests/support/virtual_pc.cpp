// The virtual PC: its clock, keys and results, as the emulated PC's backend.
#include "support/virtual_pc.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "host/dos/process.h"
#include "files/write_all.h"
#include "host/options.h"
#include "host/pc/backend.h"
#include "host/pc/keyboard.h"
#include "host/pc/ports.h"
#include "host/pc/power_on.h"
#include "host/pc/serial_ports.h"
#include "host/pc/video.h"

namespace {

constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;
constexpr int64_t kPollStepMs = 1;

VirtualPcSetup setup;
VirtualPcFinisher finisher = nullptr;
int64_t nowMs = 0;
int64_t startMsOfDay = 0;
time_t startMidnight = 0;  // the start date's midnight, as UTC seconds
size_t nextKey = 0;
size_t nextSnapshot = 0;
std::string sent;
std::vector<int> writes;
std::vector<std::string> snapshots;

// A run that reaches the limit comes here with -1. The finisher is not supposed to return; _exit
// ends the process when none is set, with -1 turned into 0.
[[noreturn]] void finish(int exitCode, bool timedOut) {
  if (finisher) finisher(exitCode, timedOut);
  _exit(exitCode < 0 ? 0 : exitCode);
}

// Queues the bytes of each entry whose time has come. nextKey only moves forward, so an entry is
// typed once, and the loop stops at the first one still ahead, which needs setup.keys sorted by
// time.
void typeKeysDue() {
  while (nextKey < setup.keys.size() && setup.keys[nextKey].atMs <= nowMs) {
    for (char c : setup.keys[nextKey].bytes) kbdQueuePush(c);
    ++nextKey;
  }
}

void takeSnapshotsDue() {
  while (nextSnapshot < setup.snapshotsAtMs.size() && setup.snapshotsAtMs[nextSnapshot] <= nowMs) {
    snapshots.emplace_back(reinterpret_cast<const char*>(videoMemory), kVideoBytes);
    ++nextSnapshot;
  }
}

// Sets the clock to target and handles what falls due up to then, in time order.
void advanceTo(int64_t target) {
  for (;;) {
    // INT64_MAX stands for nothing left to do, so the loop ends once both lists are used up.
    int64_t keyAt = nextKey < setup.keys.size() ? setup.keys[nextKey].atMs : INT64_MAX;
    int64_t shotAt = nextSnapshot < setup.snapshotsAtMs.size() ? setup.snapshotsAtMs[nextSnapshot] : INT64_MAX;
    int64_t due = std::min(keyAt, shotAt);
    if (due > target) break;
    // The clock stops at each due time on the way. With a snapshot at 900, a key at 1000 and a
    // target of 1500 it reads 900, then 1000, then 1500. max keeps it from running back for an
    // entry dated before now.
    nowMs = std::max(nowMs, due);
    takeSnapshotsDue();
    typeKeysDue();
  }
  nowMs = target;
  // Only a time past the limit ends the run: with 6000, the clock may stand at 6000 but not at
  // 6001. The check follows the loop, so keys and snapshots due within one long sleep are handled
  // even when they lie beyond the limit.
  if (setup.limitMs > 0 && nowMs > setup.limitMs) finish(-1, true);
}

void advance(int64_t ms) {
  if (ms > 0) advanceTo(nowMs + ms);
}

// The sort is stable so that entries with the same time keep the order in which the test added
// them.
template <typename T>
void sortByTime(std::vector<T>& items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.atMs < b.atMs; });
}

std::vector<int64_t> namedMoments;

class VirtualBackend : public Backend {
 public:
  LocalTime localTime() override {
    // Midnight may pass during a run. Starting at 23:59:59 (86399000), 2000 ms later this is
    // 86401000: one whole day for the date and 1000 ms into the next one.
    const int64_t sinceMidnight = startMsOfDay + nowMs;
    const time_t day = startMidnight + static_cast<time_t>(sinceMidnight / kMsPerDay) * 86400;
    tm date{};
    // timegm and gmtime_r both work in UTC, so the host's time zone cannot shift the date.
    gmtime_r(&day, &date);
    return {{static_cast<uint16_t>(date.tm_year + 1900), static_cast<uint16_t>(date.tm_mon + 1),
             static_cast<uint16_t>(date.tm_mday), static_cast<uint16_t>(date.tm_wday)},
            sinceMidnight % kMsPerDay};
  }
  int64_t milliseconds() override { return nowMs; }
  // The seed depends on the virtual date and time alone, so a repeated run that asks at the same
  // moment gets the same one.
  uint64_t randomSeed() override {
    const LocalTime now = localTime();
    return static_cast<uint64_t>(now.msOfDay) ^ (static_cast<uint64_t>(now.date.day) << 32);
  }
  void sleep(uint32_t ms) override { advance(ms); }
  // Each poll costs a millisecond; otherwise a loop waiting for a key would never reach the time
  // at which it is typed.
  void idlePoll() override { advance(kPollStepMs); }
  void wakeBy(int64_t ms) override {
    // Only a repeat of the last moment is dropped: 5, 5, 7, 5 is kept as 5, 7, 5.
    if (namedMoments.empty() || namedMoments.back() != ms) namedMoments.push_back(ms);
  }
  void activity() override {}
  void readKeys() override {}  // keys are typed as the clock reaches them
  void showScreen() override {}
  void ringBell() override {}
  bool consoleIsTerminal() override { return false; }
  void suspendConsole() override {}
  void resumeConsole() override {}
  void systemLog(const std::string& text) override {
    const std::string line = text + "\n";
    const int fd = open(kVirtualSystemLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    writeAll(fd, line.data(), line.size());
    close(fd);
  }
  void takeSignals() override {}  // the virtual PC catches no signals
  [[noreturn]] void end(int code) override { finish(code, false); }
};

VirtualBackend virtualBackend;

}  // namespace

void virtualPcInstall(const VirtualPcSetup& newSetup, VirtualPcFinisher newFinisher) {
  setup = newSetup;
  // State from an earlier install in the same process has to go, or its moments, counters and
  // output would mix with this run's.
  namedMoments.clear();
  sortByTime(setup.keys);
  sortByTime(setup.caller);
  std::sort(setup.snapshotsAtMs.begin(), setup.snapshotsAtMs.end());
  finisher = newFinisher;
  nowMs = 0;
  nextKey = nextSnapshot = 0;
  sent.clear();
  writes.clear();
  snapshots.clear();

  tm start{};
  start.tm_year = setup.year - 1900;
  start.tm_mon = setup.month - 1;
  start.tm_mday = setup.day;
  startMidnight = timegm(&start);
  startMsOfDay = ((setup.hour * 60LL + setup.minute) * 60 + setup.second) * 1000;

  installBackend(virtualBackend);
  machineReset();
  kbdReset();
  processReset();
  setHostPersona(setup.persona);
  std::vector<std::string> argv{"PARROTONE.EXE"};
  argv.insert(argv.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> pointers;
  // The pointers are taken once argv is complete, because growing the vector could move its
  // strings.
  for (std::string& a : argv) pointers.push_back(a.data());
  processSetArguments(static_cast<int>(pointers.size()), pointers.data());
  hostOptions = HostOptions{};
  for (int port = 1; port <= 4; ++port) serialPortConnect(port, makeVirtualLine());
  // Comes last, so that what is due at 0 meets the machine already reset. advance(0) would not do,
  // as it ignores a wait of zero.
  advanceTo(0);
}

int64_t virtualPcMilliseconds() { return nowMs; }

const std::vector<int64_t>& virtualPcNamedMoments() { return namedMoments; }

const std::vector<ScheduledInput>& virtualPcCallerInput() { return setup.caller; }
int64_t virtualPcCarrierDropAtMs() { return setup.carrierDropAtMs; }
bool virtualPcCtsLow() { return setup.ctsLow; }

void virtualPcRecordSent(uint8_t byte) { sent.push_back(static_cast<char>(byte)); }
const std::string& virtualPcSent() { return sent; }

void virtualPcRecordWrite(int bytes) { writes.push_back(bytes); }
const std::vector<int>& virtualPcWrites() { return writes; }

const std::vector<std::string>& virtualPcSnapshots() { return snapshots; }
