#pragma once
// SIGTERM, SIGINT, SIGQUIT, SIGHUP and SIGPIPE end the program through
// halt(0), so that the exit procedure runs and the sysop's terminal is
// restored. SIGHUP means the caller is gone. The handler only notes the
// signal; the note is taken between two host calls.

#include <cstdint>

struct pollfd;

void signalsInstall();
bool signalPending();
// Waits up to ms for the descriptors (count may be 0) unless a termination
// signal is noted. The signals are held from the test until ppoll() lets
// them in, so one that arrives just before the wait still ends it at once.
void pollUnlessSignalled(pollfd* fds, int count, int64_t ms);
// Ends the program when a termination signal is noted: SIGPIPE from a dead
// line does not cut the exit procedure short, the others do.
void endOnTerminationSignal();
// True once a SIGHUP has ended the program: nobody is there for a farewell.
bool hangUpSignalled();
// True once any termination signal has ended the program: whoever sent it
// waits for the door to go, so nothing holds the end back.
bool terminationSignalled();
