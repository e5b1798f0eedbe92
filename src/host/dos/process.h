#pragma once
// The DOS process: arguments, halt with its one exit procedure, the run-time
// error report, the environment and running another program.

#include "base/str255.h"

// The door's own arguments (host options removed); argument 0 is the program.
int paramCount();
Str255 paramStr(int index);

using ExitProcedure = void (*)();
// Registers the exit procedure; it runs once at every end of the program.
void setExitProcedure(ExitProcedure procedure);

// Runs the exit procedure, restores the sysop's terminal and ends with code.
[[noreturn]] void halt(int code);
// The run-time error: exit procedure first, then "Runtime error N at
// SSSS:OOOO." on the local screen with the meaning of N and the file it
// happened on, and N as the exit code.
[[noreturn]] void runtimeError(int code);

// How the program is ending, for the exit procedure: the exit code, and
// whether a run-time error ends it.
struct ProgramEnd {
  int exitCode = 0;
  bool runtimeError = false;
};
ProgramEnd programEnd();

// Value of an environment variable; empty when unset. "COMSPEC" is the
// variable itself when set, else the user's login shell, else /bin/sh.
Str255 getEnv(const char* name);

// Runs a program with a command tail and waits for it; the sysop's terminal
// is handed to it meanwhile. Returns 0 when it ran, else a DOS error number.
// While it runs, endEarly (when given) is asked several times a second; when
// it answers true, or a termination signal comes, the program is hung up on.
int runProgram(const Str255& path, const Str255& commandTail, bool (*endEarly)() = nullptr);
// Runs the command interpreter with an empty command tail, as runProgram
// does (endEarly too). Bash and the POSIX shells start with a start-up that
// loads the sysop's own settings (~/.bashrc, the file ENV names) and then
// defines EXIT, the word the door tells the sysop to type; other shells
// start as they are.
int runCommandInterpreter(const Str255& path, bool (*endEarly)() = nullptr);

// For the host that starts the program: the door's arguments (argument 0
// the program, then the door's own), whether the exit procedure is running
// now, and a fresh process with no exit procedure.
void processSetArguments(int count, char** values);
bool exitProcedureRunning();
void processReset();
