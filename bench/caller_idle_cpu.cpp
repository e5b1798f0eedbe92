// The CPU a door uses while it waits with a caller connected: at a key
// prompt, and at the options menu whose spinner turns once a second.
#include <cstdio>

#include "bench_door.h"

namespace {

double cpuShareOver(bench::Door& door, int seconds) {
  double cpu0 = door.cpuSeconds();
  int64_t t0 = bench::nowNs();
  while (bench::nowNs() - t0 < int64_t{seconds} * 1'000'000'000) door.pump(50);
  double wall = static_cast<double>(bench::nowNs() - t0) / 1e9;
  return (door.cpuSeconds() - cpu0) / wall;
}

}  // namespace

int main() {
  bench::Door door;
  if (!door.waitFor("Harbor Softlabs")) return 1;
  std::printf("waiting at a key prompt: %.2f %% of a core\n", 100 * cpuShareOver(door, 30));
  door.send("\r");
  if (!door.waitFor(bench::kMenuDrawn)) return 1;
  std::printf("waiting at the menu spinner: %.2f %% of a core\n", 100 * cpuShareOver(door, 30));
  return 0;
}
