// The termination signals only note themselves; the next host call turns
// the note into halt(0), so the exit procedure runs and the sysop's
// terminal is restored. The handlers are installed without SA_RESTART so
// that an idle wait returns at once.
#include "host/dos/signals.h"

#include <poll.h>
#include <signal.h>

#include <pthread.h>

#include "host/dos/door_log.h"
#include "host/dos/process.h"

namespace {
constexpr int kNotedSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGPIPE};
volatile sig_atomic_t pendingSignal = 0;
bool hungUp = false;
bool terminated = false;

void noteSignal(int sig) { pendingSignal = sig; }
}  // namespace

void signalsInstall() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int sig : kNotedSignals) sigaction(sig, &action, nullptr);
}

bool signalPending() { return pendingSignal != 0; }

void pollUnlessSignalled(pollfd* fds, int count, int64_t ms) {
  sigset_t held, previous;
  sigemptyset(&held);
  for (int sig : kNotedSignals) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &previous);
  if (pendingSignal == 0) {
    const timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
    ppoll(fds, static_cast<nfds_t>(count), &wait, &previous);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool hangUpSignalled() { return hungUp; }

bool terminationSignalled() { return terminated; }

void endOnTerminationSignal() {
  const int sig = pendingSignal;
  if (sig == 0) return;
  pendingSignal = 0;
  if (exitProcedureRunning() && sig == SIGPIPE) return;
  terminated = true;
  if (sig == SIGHUP) {
    hungUp = true;
    logEvent(DoorEvent::HangUpSignal);
  } else if (sig != SIGPIPE) {
    logSignal(sig);
  }
  halt(0);
}
