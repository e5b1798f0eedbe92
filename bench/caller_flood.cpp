// A caller who sends a 1 MB burst at the options menu (or as many bytes as
// the argument says): the door's memory before and after, and how soon it
// answers the next key.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_door.h"

int main(int argc, char** argv) {
  bench::Door door;
  if (!bench::toMenu(door)) return 1;
  long before = door.residentKb();
  std::string burst(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1 << 20, 'x');
  size_t sent = 0;
  int64_t t0 = bench::nowNs();
  while (sent < burst.size()) {
    sent += door.writeSome(burst.data() + sent, burst.size() - sent);
    door.pump(1);
  }
  // The door digests the burst: each key it kept clears the screen. A key
  // sent before that is done would find the ring full, so wait until no clear
  // has come for longer than the spinner's one-second step.
  size_t scanned = 0;
  int64_t lastClear = bench::nowNs();
  while (bench::nowNs() - lastClear < 1'500'000'000) {
    door.pump(50);
    size_t clear = door.received.rfind("[2J");
    if (clear != std::string::npos && clear >= scanned) lastClear = bench::nowNs();
    scanned = door.received.size();
  }
  double digestMs = static_cast<double>(lastClear - t0) / 1e6;
  long after = door.residentKb();
  size_t mark = door.received.size();
  door.send("2");  // the instructions: their last line is row 17, then the spinner
  if (!door.waitFor("\x1b[17;", mark, 60000) ||
      !door.waitFor("\x1b[18;39H", door.received.find("\x1b[17;", mark), 60000)) {
    std::printf("the door did not answer after the burst; %zu bytes received, last: %s\n", door.received.size(),
                door.received.substr(door.received.size() > 200 ? door.received.size() - 200 : 0).c_str());
    return 1;
  }
  double answerMs = static_cast<double>(bench::nowNs() - door.sentAtNs()) / 1e6;
  std::printf("burst of %zu bytes digested in %.0f ms; resident memory %ld kB before, %ld kB after; "
              "next key answered in %.1f ms (a key waits for the menu spinner's next one-second step)\n",
              burst.size(), digestMs, before, after, answerMs);
  return 0;
}
