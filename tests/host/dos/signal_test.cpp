/*
 * Checks what signals do to a program on the real host. runOnRealHost forks, starts the host in
 * the child and collects the notes the child writes to a pipe until it closes. Bodies install
 * their exit procedure before they note "ready;", since that word makes the parent send SIGTERM.
 * The last test raises the signal from within the exit procedure instead.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/pc/clock.h"
#include "host/pc/keyboard.h"
#include "host/host_start.h"
#include "host/dos/process.h"

namespace {

// A real host (no terminal) in a child process; what it writes to its pipe
// and how it ended come back.
struct ChildRun {
  std::string output;
  int status = 0;
};

// The pipe's write end, set in the child; a global because exit procedures are captureless
// lambdas.
int notes = -1;

// Writes straight to the descriptor, so no text waits in a buffer that _exit would drop.
void note(const char* text) {
  ssize_t ignored = write(notes, text, std::char_traits<char>::length(text));
  (void)ignored;
}

template <typename Body>
ChildRun runOnRealHost(Body body, bool killWhenReady) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    notes = fds[1];
    char arg0[] = "parrotone", arg1[] = "--console=none";
    char* argv[] = {arg0, arg1, nullptr};
    hostStart(2, argv);
    body();
    // Reached if body returns; 99 keeps that apart from an expected exit status.
    _exit(99);
  }
  // The read loop ends at end of file, which cannot come while the parent itself holds a write
  // end.
  close(fds[1]);
  ChildRun run;
  char buffer[256];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
    run.output.append(buffer, static_cast<size_t>(n));
    // Searches all output so far, since a read may cut "ready;" in two. The flag is then cleared
    // so that a single signal is sent.
    if (killWhenReady && run.output.find("ready;") != std::string::npos) {
      kill(child, SIGTERM);
      killWhenReady = false;
    }
  }
  close(fds[0]);
  waitpid(child, &run.status, 0);
  return run;
}

TEST(Signals, TerminateAnIdleWaitThroughTheExitProcedure) {
  ChildRun run = runOnRealHost(
      [] {
        setExitProcedure([] { note("exit;"); });
        note("ready;");
        for (;;) {
          kbdPressed();
          clockTime();
        }
      },
      true);
  EXPECT_EQ(run.output, "ready;exit;");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

TEST(Signals, TerminateALongSleep) {
  ChildRun run = runOnRealHost(
      [] {
        setExitProcedure([] { note("exit;"); });
        note("ready;");
        // An hour, far longer than the test may take. A sleep that was merely cut short would show
        // as "woke;" and status 5.
        sleepMs(3600u * 1000u);
        note("woke;");
        halt(5);
      },
      true);
  EXPECT_EQ(run.output, "ready;exit;");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

struct DuringExit {
  int sig;
  const char* output;
};

class SignalDuringExit : public ::testing::TestWithParam<DuringExit> {};

TEST_P(SignalDuringExit, BrokenPipeLetsTheExitProcedureFinishTerminationDoesNot) {
  static int sig;
  sig = GetParam().sig;
  ChildRun run = runOnRealHost(
      [] {
        setExitProcedure([] {
          note("exiting;");
          raise(sig);
          // A host call after the signal, where a termination can take effect before "done;" is
          // noted.
          clockTime();
          note("done;");
        });
        halt(3);
      },
      false);
  EXPECT_EQ(run.output, GetParam().output);
  // Also holds for SIGTERM and SIGHUP: the process exits by itself and is not killed by the
  // signal.
  ASSERT_TRUE(WIFEXITED(run.status));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringExit,
                         ::testing::Values(DuringExit{SIGPIPE, "exiting;done;"}, DuringExit{SIGTERM, "exiting;"},
                                           DuringExit{SIGHUP, "exiting;"}));

}  // namespace
