#pragma once
// Shared between the parts of the emulated PC; nothing outside host/ uses it.

#include <cstdint>
#include <string>

// The door's arguments: argument 0 the program, then the door's own.
void processSetArguments(int count, char** values);

// Termination signals (SIGHUP, SIGTERM, SIGPIPE) noted by the handler.
void signalsInstall();
// Takes the pending termination signal (0 when none).
int signalTake();
bool signalPending();
// SIGPIPE from a dead line must not cut the farewell short; SIGHUP and
// SIGTERM end even the exit procedure.
bool signalEndsExitProcedure(int sig);

// Whether the exit procedure is running now.
bool exitProcedureRunning();

// The built-in devices' ports.
bool picOwnsPort(uint16_t port);
uint8_t picPortIn(uint16_t port);
void picPortOut(uint16_t port, uint8_t value);
bool cgaOwnsPort(uint16_t port);
uint8_t cgaPortIn(uint16_t port);
void cgaPortOut(uint16_t port, uint8_t value);

// Puts the interrupt flag, the vector table, the controllers and the call
// counters back to their power-on state.
void machineReset();
void vectorsReset();
void biosReset();

// Whether two descriptors name the same file (or the same terminal).
bool sameFile(int a, int b);
// Whether standard error is a descriptor that carries a caller.
bool stderrIsCallerLine();
// Writes a start-up problem to standard error, unless that is the caller's
// line.
void hostReport(const std::string& text);

// Monotonic milliseconds from the real clock.
int64_t realMilliseconds();

// Forgets the exit procedure (a fresh process).
void processReset();

// Parses the host options at the front of argv into hostOptions; returns
// the index of the door's first argument. Exits 2 on a bad option, 0 after
// --help.
int parseHostOptions(int argc, char** argv);
