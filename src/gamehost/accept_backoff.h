#pragma once
// A listener out of descriptors or memory: accept fails at once for as long
// as that lasts, and a level-triggered poll would wake the listener again at
// once, at a whole core. Instead the listener stops watching its socket for
// a short pause, logs one line for the whole episode, and tries again when
// the pause ends or when the host has closed descriptors of its own. The
// callers wait in the socket's queue meanwhile, and are served in turn.

#include <cstdint>
#include <string>
#include <utility>

// Raises the soft limit on open descriptors to the hard one. Returns what
// failed, else empty.
std::string raiseDescriptorLimit();

// How many descriptors this process has open, counted without opening one.
int openDescriptors();
// The soft limit on open descriptors.
int allowedDescriptors();

class AcceptBackoff {
 public:
  static constexpr int kPauseMs = 100;

  // name says which listener, for the log line ("telnet", "web").
  explicit AcceptBackoff(std::string name) : name_(std::move(name)) {}

  // After accept failed with errno `error` at nowMs. For want of
  // descriptors or memory the listener pauses, and the first failure of an
  // episode returns its log line; otherwise the result is empty.
  std::string failed(int error, int64_t nowMs);
  // After a caller was accepted: the episode, if there was one, is over.
  void accepted() { inEpisode_ = false; }
  // The host has closed descriptors: the pause ends now.
  void resume() { pausedUntilMs_ = 0; }

  bool paused(int64_t nowMs) const { return nowMs < pausedUntilMs_; }
  // The listener's socket for a poll(), or -1 (not watched) while paused.
  int watchedFd(int listener, int64_t nowMs) const { return paused(nowMs) ? -1 : listener; }
  // For a poll(): the milliseconds left of the pause, or -1 (no limit)
  // when there is none.
  int waitMs(int64_t nowMs) const;

 private:
  std::string name_;
  bool inEpisode_ = false;
  int64_t pausedUntilMs_ = 0;
};
