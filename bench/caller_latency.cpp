// From a digit sent by a telnet caller on loopback to the first byte of its
// lit cell coming back: median and 99th percentile over 200 digits, played
// by four callers on four doors at once (each digit stays lit two seconds).
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_door.h"

namespace {

// The digits lit between position from and position to of the stream.
std::vector<char> litDigits(const std::string& s, size_t from, size_t to) {
  std::vector<char> digits;
  for (size_t at = s.find("41m", from); at != std::string::npos && at < to; at = s.find("41m", at + 1))
    if (at + 3 < s.size() && s[at + 3] >= '1' && s[at + 3] <= '9') digits.push_back(s[at + 3]);
  return digits;
}

void play(int digits, std::vector<double>& latenciesMs, std::mutex& lock) {
  bench::Door door;
  if (!bench::toMenu(door)) return;
  door.send("4");
  size_t scan = 0;
  int done = 0;
  while (done < digits) {
    if (!door.waitFor("(Your Turn)", scan, 120000)) return;  // long levels light for long
    size_t yourTurn = door.received.find("(Your Turn)", scan);
    size_t computerTurn = door.received.rfind("(Computer's Turn)", yourTurn);
    std::vector<char> sequence = litDigits(door.received, computerTurn, yourTurn);
    scan = yourTurn + 1;
    for (char d : sequence) {
      size_t before = door.received.size();
      door.send(std::string(1, d));
      while (door.firstByteAfterNs == 0) door.pump(100);
      double ms = static_cast<double>(door.firstByteAfterNs - door.sentAtNs()) / 1e6;
      {
        std::lock_guard<std::mutex> guard(lock);
        latenciesMs.push_back(ms);
      }
      std::string lit = std::string("41m") + d;
      if (!door.waitFor(lit, before)) return;
      if (!door.waitFor("40m ", door.received.find(lit, before))) return;  // dark again
      if (++done == digits) return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int total = argc > 1 ? std::atoi(argv[1]) : 200;
  const int callers = 4;
  std::vector<double> latencies;
  std::mutex lock;
  std::vector<std::thread> threads;
  for (int i = 0; i < callers; ++i)
    threads.emplace_back(play, total / callers, std::ref(latencies), std::ref(lock));
  for (std::thread& t : threads) t.join();
  if (latencies.empty()) {
    std::printf("no digits measured\n");
    return 1;
  }
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * latencies.size()))]; };
  std::printf("digit to lit cell over %zu digits: median %.3f ms, 99th percentile %.3f ms, max %.3f ms\n",
              latencies.size(), at(0.5), at(0.99), latencies.back());
  return 0;
}
