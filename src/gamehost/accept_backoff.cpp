/*
 * Measures and raises the process's descriptor limit, and turns a failed accept into a timed
 * pause. failed() stores when the pause ends; paused(), watchedFd() and waitMs() compare later
 * times with it, so they need times from one clock. The episode flag can outlive the pause:
 * accepted() clears it, while resume() ends just the pause.
 */
#include "gamehost/accept_backoff.h"

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

std::string raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("descriptor limit: ") + std::strerror(errno);
  if (limit.rlim_cur == limit.rlim_max) return {};
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("descriptor limit: ") + std::strerror(errno);
  return {};
}

int allowedDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  constexpr rlim_t kLargest = 1 << 20;  // the kernel's own ceiling (fs.nr_open)
  // The minimum is taken before the cast because an unlimited soft limit does not fit in an int.
  return static_cast<int>(std::min(limit.rlim_cur, kLargest));
}

// Listing /proc/self/fd would take a descriptor, which is what is missing:
// poll() marks each descriptor number that is not open with POLLNVAL.
int openDescriptors() {
  constexpr int kBatch = 1024;
  pollfd batch[kBatch];
  const int allowed = allowedDescriptors();
  int open = 0;
  for (int first = 0; first < allowed; first += kBatch) {
    const int n = std::min(kBatch, allowed - first);
    for (int i = 0; i < n; ++i) batch[i] = {first + i, 0, 0};
    if (poll(batch, static_cast<nfds_t>(n), 0) < 0) return -1;
    open += static_cast<int>(std::count_if(batch, batch + n, [](const pollfd& p) { return !(p.revents & POLLNVAL); }));
  }
  return open;
}

std::string AcceptBackoff::failed(int error, int64_t nowMs) {
  if (error != EMFILE && error != ENFILE && error != ENOBUFS && error != ENOMEM) return {};
  pausedUntilMs_ = nowMs + kPauseMs;
  // The pause was renewed above, so repeated failures extend it without another log line.
  if (inEpisode_) return {};
  inEpisode_ = true;
  return name_ + " listener paused: accept: " + std::strerror(error) + " (" + std::to_string(openDescriptors()) +
         " descriptors open, " + std::to_string(allowedDescriptors()) + " allowed); trying again every " +
         std::to_string(kPauseMs) + " ms and as calls end";
}

int AcceptBackoff::waitMs(int64_t nowMs) const {
  // A failure at 5000 pauses until 5100: at 5040 this gives 60, at 5100 it gives -1.
  return paused(nowMs) ? static_cast<int>(pausedUntilMs_ - nowMs) : -1;
}
