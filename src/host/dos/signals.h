#pragma once
// SIGTERM, SIGINT, SIGQUIT, SIGHUP and SIGPIPE end the program through
// halt(0), so that the exit procedure runs and the sysop's terminal is
// restored. SIGHUP means the caller is gone. The handler only notes the
// signal; the note is taken between two host calls.

void signalsInstall();
bool signalPending();
// Ends the program when a termination signal is noted: SIGPIPE from a dead
// line does not cut the exit procedure short, the others do.
void endOnTerminationSignal();
// True once a SIGHUP has ended the program: nobody is there for a farewell.
bool hangUpSignalled();
