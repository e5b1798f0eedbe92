// Line options that cannot be set up end the built door before it starts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door_session.h"

namespace {

TEST(LineSetup, ALineThatCannotBeSetUpIsReportedAndEndsTheDoor) {
  {
    // Nothing may hold descriptor 77 in the door, or the refusal expected here would not come.
    DoorSession door({}, {"--com1=fd:77", "door.cfg"});
    EXPECT_EQ(door.waitExit(5000), 2);
    EXPECT_TRUE(door.local.contains("--com1=fd:77: descriptor 77 is not open"));
  }
  // The test itself listens on the port first, so the door's attempt to take it fails with
  // EADDRINUSE; busy stays open until the door has ended, since closing it earlier would free the
  // port.
  int port = freeLoopbackPort();
  int busy = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(busy, 1), 0);
  DoorSession door({}, {"--com1=listen:" + std::to_string(port), "door.cfg"});
  EXPECT_EQ(door.waitExit(5000), 2);
  EXPECT_TRUE(door.local.contains("--com1=listen:" + std::to_string(port) + ": Address already in use"));
  close(busy);
}

}  // namespace
