#pragma once
// SIGHUP, SIGTERM and SIGPIPE end the program through halt(0), so that the
// exit procedure runs and the sysop's terminal is restored. The handler only
// notes the signal; the note is taken between two host calls.

void signalsInstall();
bool signalPending();
// Ends the program when a termination signal is noted: SIGPIPE from a dead
// line does not cut the exit procedure short, SIGHUP and SIGTERM do.
void endOnTerminationSignal();
