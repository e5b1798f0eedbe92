/*
 * Checks when a listener stops accepting for a while and what it logs about it, along with the
 * helpers that count descriptors and raise their limit. The times are plain numbers handed to each
 * call, so no test sleeps or opens a listener. failed() starts a pause and returns a log line or
 * an empty string; paused(), waitMs() and watchedFd() then answer from that state for the time
 * given. The helpers are compared with the real process, through /proc and getrlimit().
 */
#include "gamehost/accept_backoff.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

// What listing /proc/self/fd finds, less the listing's own descriptor.
int listedDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  int n = 0;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++n;
  closedir(dir);
  return n - 1;
}

TEST(AcceptBackoff, PausesOnlyForWantOfDescriptorsOrMemory) {
  struct Case {
    int error;
    bool pauses;
  };
  const Case cases[] = {{EMFILE, true},        {ENFILE, true}, {ENOBUFS, true}, {ENOMEM, true},
                        {ECONNABORTED, false}, {EAGAIN, false}, {EINTR, false}, {EPROTO, false}};
  for (const Case& c : cases) {
    // A fresh object for each error, so an earlier pause cannot affect the next case.
    AcceptBackoff backoff("telnet");
    const std::string line = backoff.failed(c.error, 1000);
    EXPECT_EQ(backoff.paused(1000), c.pauses) << c.error;
    EXPECT_EQ(!line.empty(), c.pauses) << c.error;
    // During a pause the descriptor is replaced by -1, an entry that poll() ignores.
    EXPECT_EQ(backoff.watchedFd(7, 1000), c.pauses ? -1 : 7) << c.error;
  }
}

TEST(AcceptBackoff, LogsOneLinePerEpisodeWithTheDescriptorsOpenAndAllowed) {
  AcceptBackoff backoff("web");
  const std::string first = backoff.failed(EMFILE, 1000);
  const std::string numbers = "(" + std::to_string(listedDescriptors()) + " descriptors open, " +
                              std::to_string(allowedDescriptors()) + " allowed)";
  // rfind() from position 0 tests for a prefix, so the line may go on after the numbers.
  EXPECT_EQ(first.rfind("web listener paused: accept: Too many open files " + numbers, 0), 0u) << first;
  EXPECT_EQ(backoff.failed(EMFILE, 1100), "");
  // A different error is still part of the same episode and adds no line.
  EXPECT_EQ(backoff.failed(ENOMEM, 1200), "");
  backoff.accepted();
  EXPECT_NE(backoff.failed(ENFILE, 5000), "");
}

TEST(AcceptBackoff, PausesBrieflyOrUntilTheHostFreesDescriptors) {
  AcceptBackoff backoff("telnet");
  // With no pause the wait is -1, which poll() takes as no time limit.
  EXPECT_EQ(backoff.waitMs(1000), -1);
  backoff.failed(EMFILE, 1000);
  EXPECT_EQ(backoff.waitMs(1000), AcceptBackoff::kPauseMs);
  EXPECT_EQ(backoff.waitMs(1060), AcceptBackoff::kPauseMs - 60);
  // The pause is already over at exactly its last millisecond.
  EXPECT_FALSE(backoff.paused(1000 + AcceptBackoff::kPauseMs));
  EXPECT_EQ(backoff.waitMs(1000 + AcceptBackoff::kPauseMs), -1);
  backoff.failed(EMFILE, 2000);
  backoff.resume();
  EXPECT_FALSE(backoff.paused(2000));
  EXPECT_EQ(backoff.watchedFd(7, 2000), 7);
}

TEST(AcceptBackoff, CountsOpenDescriptorsWithoutOpeningOne) {
  const int before = openDescriptors();
  EXPECT_EQ(before, listedDescriptors());
  int pipes[3][2];
  for (auto& p : pipes) ASSERT_EQ(pipe(p), 0);
  // Three pipes with two ends each.
  EXPECT_EQ(openDescriptors(), before + 6);
  for (auto& p : pipes) close(p[0]), close(p[1]);
  EXPECT_EQ(openDescriptors(), before);
}

TEST(AcceptBackoff, RaisesTheSoftDescriptorLimitToTheHardOne) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  // Lowers just the soft limit, so there is something to raise and the hard limit stays as it was.
  lowered.rlim_cur = std::min<rlim_t>(saved.rlim_max, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  EXPECT_EQ(raiseDescriptorLimit(), "");
  rlimit raised{};
  getrlimit(RLIMIT_NOFILE, &raised);
  EXPECT_EQ(raised.rlim_cur, saved.rlim_max);
  // The limit belongs to the whole process, so it is put back for the tests that follow.
  setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
