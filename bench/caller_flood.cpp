// A caller who sends a 1 MB burst at the options menu: the door's memory
// before and after, and how soon it answers the next key.
#include <cstdio>
#include <string>

#include "bench_door.h"

int main() {
  bench::Door door;
  if (!bench::toMenu(door)) return 1;
  long before = door.residentKb();
  std::string burst(1 << 20, 'x');
  size_t sent = 0;
  int64_t t0 = bench::nowNs();
  while (sent < burst.size()) {
    sent += door.writeSome(burst.data() + sent, burst.size() - sent);
    door.pump(1);
  }
  double burstMs = static_cast<double>(bench::nowNs() - t0) / 1e6;
  while (door.pump(500)) {
  }
  long after = door.residentKb();
  size_t mark = door.received.size();
  door.send("2");
  if (!door.waitFor("-=INSTRUCTIONS=-", mark, 60000)) {
    std::printf("the door did not answer after the burst\n");
    return 1;
  }
  double answerMs = static_cast<double>(bench::nowNs() - door.sentAtNs()) / 1e6;
  std::printf("1 MB burst taken in %.0f ms; resident memory %ld kB before, %ld kB after; "
              "next key answered in %.1f ms\n",
              burstMs, before, after, answerMs);
  return 0;
}
