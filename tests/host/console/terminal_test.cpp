/*
 * Opens the console in the modes None, Tty and Auto and checks the problem text returned and
 * whether a terminal is then in use. The cases that need a process without a terminal run in a
 * death test's child, so setsid() does not detach the test runner itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/console/terminal.h"

namespace {

TEST(Terminal, NoneKeepsTheScreenInMemory) {
  EXPECT_EQ(terminalOpen(ConsoleMode::None, -1), "");
  EXPECT_FALSE(terminalInUse());
  EXPECT_EQ(terminalInputFd(), -1);
  terminalRestore();  // harmless without a terminal
}

TEST(TerminalDeathTest, ForcedTerminalWithoutOneSaysWhy) {
  EXPECT_EXIT(
      {
        setsid();  // a new session has no controlling terminal
        const std::string problem = terminalOpen(ConsoleMode::Tty, -1);
        std::fputs(problem.c_str(), stderr);
        std::exit(problem.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(1), "no controlling terminal");
}

TEST(TerminalDeathTest, AutoWithoutATerminalRunsWithoutOne) {
  EXPECT_EXIT(
      {
        setsid();
        std::exit(terminalOpen(ConsoleMode::Auto, -1).empty() && !terminalInUse() ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
