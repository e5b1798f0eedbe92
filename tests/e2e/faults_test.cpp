// SIGTERM and SIGHUP end a door that waits for its caller the orderly way:
// the exit procedure says goodbye, the exit code is 0 and the sysop's
// terminal is back in the mode it had.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "loopback_door.h"

namespace {

namespace fs = std::filesystem;

std::string doorSys() {
  std::vector<std::string> lines(38, "0");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[3] = "1";
  lines[9] = "Night Owl";
  lines[18] = "60";
  lines[19] = "GR";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

TEST(Faults, TerminationSignalsEndTheDoorThroughItsExitProcedure) {
  // Step 5 of the long farewell: 54 blanks in yellow on black.
  const std::string farewell = "\x1b[0;1;33;40m" + std::string(54, ' ');
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    char pattern[] = "/tmp/parrotone-signal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir(pattern);
    fs::create_directories(dir / "node1");
    std::ofstream(dir / "node1" / "DOOR.SYS", std::ios::binary) << doorSys();
    std::ofstream(dir / "door.cfg", std::ios::binary) << "GAP\r\nnode1\r\nThe Test BBS\r\nThe Sysop\r\n0\r\n";

    LoopbackDoor door;
    ASSERT_TRUE(door.start(dir.string(), {"door.cfg"}, "", true));
    ASSERT_TRUE(door.waitFor("pause", 20000));
    EXPECT_FALSE(door.terminalMode().c_lflag & ICANON);  // raw while the door runs
    kill(door.pid(), sig);
    EXPECT_EQ(door.waitExit(20000), 0);
    EXPECT_NE(door.received.find(farewell), std::string::npos);
    EXPECT_TRUE(sameMode(door.terminalMode(), door.terminalModeAtStart()));
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

}  // namespace
