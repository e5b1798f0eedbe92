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

  for (int i = 0; i < 1000000 && hostIdleWaits() == before; ++i) {
    backend().wakeBy(0);  // a moment already past: the wait returns at once
    backend().idlePoll();
  }
  EXPECT_EQ(hostIdleWaits(), before + 1);
  backend().activity();
}

}  // namespace
