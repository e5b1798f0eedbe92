// The in-process part of the virtual PC: its clock, keys and results.
#include "host/virtual_pc.h"

#include <algorithm>
#include <ctime>
#include <unistd.h>

#include "host/host_internal.h"
#include "host/keyboard.h"
#include "host/options.h"
#include "host/serial_ports.h"
#include "host/terminal.h"
#include "host/video.h"

namespace {

constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;

bool active = false;
VirtualPcSetup setup;
VirtualPcFinisher finisher = nullptr;
int64_t nowMs = 0;
// With nowMs this gives the time of day: a start at 12:00:00 is 43,200,000.
int64_t startMsOfDay = 0;
time_t startMidnight = 0;  // the start date's midnight, as UTC seconds
// Index of the first key not yet typed; it and nextSnapshot only move forward during a run, which
// is why both lists must be sorted.
size_t nextKey = 0;
size_t nextSnapshot = 0;
std::string sent;
std::vector<std::string> snapshots;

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

// Sets the clock to t and handles what falls due up to then, in time order.
void advanceTo(int64_t target) {
  for (;;) {
    int64_t keyAt = nextKey < setup.keys.size() ? setup.keys[nextKey].atMs : INT64_MAX;
    int64_t shotAt = nextSnapshot < setup.snapshotsAtMs.size() ? setup.snapshotsAtMs[nextSnapshot] : INT64_MAX;
    int64_t due = std::min(keyAt, shotAt);
    if (due > target) break;
    // An item dated before the present is handled now; the clock is not set back.
    nowMs = std::max(nowMs, due);
    // A snapshot goes before keys of the same millisecond, so it shows the screen without their
    // effect.
    takeSnapshotsDue();
    typeKeysDue();
  }
  nowMs = target;
  // Reaching the limit exactly is allowed: with a limit of 1000 the run ends at 1001.
  if (setup.limitMs > 0 && nowMs > setup.limitMs) virtualPcFinish(-1, true);
}

template <typename T>
void sortByTime(std::vector<T>& items) {
  // Stable, so entries with equal times keep the order in which the test listed them.
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.atMs < b.atMs; });
}

}  // namespace

bool hostIsVirtual() { return active; }

void virtualPcInstall(const VirtualPcSetup& newSetup, VirtualPcFinisher newFinisher) {
  setup = newSetup;
  sortByTime(setup.keys);
  sortByTime(setup.caller);
  std::sort(setup.snapshotsAtMs.begin(), setup.snapshotsAtMs.end());
  finisher = newFinisher;
  active = true;
  nowMs = 0;
  nextKey = nextSnapshot = 0;
  sent.clear();
  snapshots.clear();

  tm start{};
  start.tm_year = setup.year - 1900;
  start.tm_mon = setup.month - 1;
  start.tm_mday = setup.day;
  startMidnight = timegm(&start);
  startMsOfDay = ((setup.hour * 60LL + setup.minute) * 60 + setup.second) * 1000;

  machineReset();
  processReset();
  setHostPersona(setup.persona);
  std::vector<std::string> argv{"PARROTONE.EXE"};
  argv.insert(argv.end(), setup.args.begin(), setup.args.end());
  // Gathered once argv is complete, since growing the vector would move its strings and leave the
  // pointers dangling.
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  processSetArguments(static_cast<int>(pointers.size()), pointers.data());
  hostOptions = HostOptions{};
  hostOptions.console = ConsoleMode::None;
  terminalOpen(ConsoleMode::None, -1);
  serialPortsStartVirtual();
  // Comes last: keys due at 0 go into the keyboard queue and snapshots due at 0 read video memory,
  // so both need the machine already reset.
  advanceTo(0);
}

void virtualPcFinish(int exitCode, bool timedOut) {
  // Cleared first, so a virtualPcAdvance during the finisher does nothing and cannot end the run a
  // second time.
  active = false;
  if (finisher) finisher(exitCode, timedOut);
  _exit(exitCode < 0 ? 0 : exitCode);
}

int64_t virtualPcMilliseconds() { return nowMs; }

// Whole days carry into the date. Started at 23:59:30 and 60,000 ms on, sinceMidnight is
// 86,430,000: one day and 30,000 ms, thus 00:00:30 on the next date. Working in UTC makes every
// day 86,400 seconds long, whatever the host's time zone.
VirtualMoment virtualPcNow() {
  int64_t sinceMidnight = startMsOfDay + nowMs;
  time_t day = startMidnight + static_cast<time_t>(sinceMidnight / kMsPerDay) * 86400;
  tm date{};
  gmtime_r(&day, &date);
  return {{static_cast<uint16_t>(date.tm_year + 1900), static_cast<uint16_t>(date.tm_mon + 1),
           static_cast<uint16_t>(date.tm_mday), static_cast<uint16_t>(date.tm_wday)},
          sinceMidnight % kMsPerDay};
}

void virtualPcAdvance(int64_t ms) {
  if (active && ms > 0) advanceTo(nowMs + ms);
}

const std::vector<TimedBytes>& virtualPcCallerInput() { return setup.caller; }
int64_t virtualPcCarrierDropAtMs() { return setup.carrierDropAtMs; }
bool virtualPcCtsLow() { return setup.ctsLow; }

void virtualPcRecordSent(uint8_t byte) { sent.push_back(static_cast<char>(byte)); }
const std::string& virtualPcSent() { return sent; }

const std::vector<std::string>& virtualPcSnapshots() { return snapshots; }
