// The real host's idle waits: only a polling loop goes idle.
#include <gtest/gtest.h>

#include <unistd.h>

#include "host/pc/backend.h"
#include "host/pc/uart16550.h"
#include "host/real_backend.h"
#include "support/fake_line.h"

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

// A modem line that changes is news, and so is a moment a poller named once
// it has come: the next poll does not block, so a loop that waits sees a
// hang-up, or the clock's change, at once. A line that has hung up wakes no
// idle wait of its own.
TEST(Idle, AModemLineThatChangesEndsTheIdleState) {
  const struct {
    const char* change;
    bool up, cts;
    bool blocks;
  } cases[] = {
      {"nothing", true, true, true},
      {"carrier drops", false, true, false},
      {"CTS drops", true, false, false},
  };
  installRealBackend();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    FakeLine line;
    Uart16550 uart;
    uartAttach(uart, &line, 4);
    uartRead(uart, 6);
    const int64_t before = hostIdleWaits();
    for (int i = 0; i < 1000000 && hostIdleWaits() == before; ++i) {
      backend().wakeBy(0);
      backend().idlePoll();
    }
    ASSERT_EQ(hostIdleWaits(), before + 1) << "idle";
    // The moment it named has come, which is news: a fresh run of quiet
    // polls, one short of blocking again.
    for (int i = 0; i < 255; ++i) backend().idlePoll();
    ASSERT_EQ(hostIdleWaits(), before + 1);
    line.up = c.up;
    line.cts = c.cts;
    uartService(uart);
    backend().wakeBy(0);
    backend().idlePoll();
    EXPECT_EQ(hostIdleWaits(), before + 1 + (c.blocks ? 1 : 0));
    backend().activity();
  }
}

}  // namespace
