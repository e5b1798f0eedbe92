// PROVISIONAL: stands in until files, the environment and program runs land.
#include "host/process.h"

Str255 getEnv(const char*) { return {}; }
int runProgram(const Str255&, const Str255&) { return 2; }
