// The real host's idle waits: only a polling loop goes idle.
#include <gtest/gtest.h>

#include <unistd.h>

#include "host/pc/backend.h"
#include "host/real_backend.h"

namespace {

TEST(Idle, OnlyARunOfPollsBlocksNotAOneOffReadAfterWork) {
  installRealBackend();
  backend().activity();
  const int64_t before = hostIdleWaits();
  for (int i = 0; i < 20; ++i) {
    usleep(2000);  // the program works between two polls
    backend().idlePoll();
  }
  EXPECT_EQ(hostIdleWaits(), before);

  // A run of 256 polls blocks however quickly it was made: a door that spun
  // on for a while first would hold a core its caller's answer needs.
  backend().activity();
  for (int i = 0; i < 256; ++i) {
    backend().wakeBy(0);  // a moment already past: the wait returns at once
    backend().idlePoll();
  }
  EXPECT_EQ(hostIdleWaits(), before + 1);
  backend().activity();
}

}  // namespace
