/*
 * Checks how opening the terminal goes when there is none to use: mode None reports no terminal,
 * Tty ends the program with status 1, and Auto returns false.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "host/terminal.h"

namespace {

TEST(Terminal, NoneKeepsTheScreenInMemory) {
  EXPECT_FALSE(terminalOpen(ConsoleMode::None, -1));
  EXPECT_FALSE(terminalInUse());
  EXPECT_EQ(terminalInputFd(), -1);
  terminalRestore();  // harmless without a terminal
}

// EXPECT_EXIT runs its block in a child process, so setsid() leaves the test runner in its own
// session.
TEST(TerminalDeathTest, ForcedTerminalWithoutOneEndsTheProgram) {
  EXPECT_EXIT(
      {
        setsid();  // a new session has no controlling terminal
        terminalOpen(ConsoleMode::Tty, -1);
      },
      testing::ExitedWithCode(1), "no controlling terminal");
}

TEST(TerminalDeathTest, AutoWithoutATerminalRunsWithoutOne) {
  EXPECT_EXIT(
      {
        setsid();
        std::exit(terminalOpen(ConsoleMode::Auto, -1) ? 2 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
