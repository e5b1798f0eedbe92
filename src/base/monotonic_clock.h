#pragma once
// Milliseconds on a clock that never goes back (CLOCK_MONOTONIC on Linux).

#include <chrono>
#include <cstdint>

inline int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
