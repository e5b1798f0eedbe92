// Arguments, halt with the one exit procedure, and the run-time error report.
#include "host/dos/process.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/dos/door_log.h"
#include "host/dos/files.h"
#include "host/pc/backend.h"
#include "host/pc/ports.h"
#include "host/pc/program_waits.h"

namespace {

std::vector<std::string> arguments;
ExitProcedure exitProcedure = nullptr;
bool exitRunning = false;
ProgramEnd ending;

// Runs the exit procedure at most once: it is cleared first, so a halt from
// inside it ends the program at once.
void runExitProcedure() {
  ExitProcedure procedure = exitProcedure;
  exitProcedure = nullptr;
  if (!procedure) return;
  exitRunning = true;
  procedure();
  exitRunning = false;
}

// A stable SSSS:OOOO for a code address: its distance from a fixed function
// of this program, so that it does not change with the load address.
Str255 codeLocation(const void* address) {
  uintptr_t distance = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(&runExitProcedure);
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>((distance >> 16) & 0xFFFF),
                static_cast<unsigned>(distance & 0xFFFF));
  return Str255(text);
}

}  // namespace

void processSetArguments(int count, char** values) {
  arguments.assign(values, values + count);
  if (arguments.empty()) arguments.emplace_back("parrotone");
}

int paramCount() {
  deliverInterrupts();
  return static_cast<int>(arguments.size()) - 1;
}

Str255 paramStr(int index) {
  deliverInterrupts();
  if (index < 0 || index >= static_cast<int>(arguments.size())) return Str255();
  return Str255(arguments[index]);
}

void setExitProcedure(ExitProcedure procedure) {
  deliverInterrupts();
  exitProcedure = procedure;
}

bool exitProcedureRunning() { return exitRunning; }

ProgramEnd programEnd() { return ending; }

void halt(int code) {
  programWorked();  // ending is work: the exit procedure's clock reads must not wait out an idle step
  if (!exitRunning) ending = {code, false};
  runExitProcedure();
  machineEnd(code);
}

void runtimeError(int code) {
  const void* caller = __builtin_return_address(0);
  const Str255 file = ioFailedFile();
  logRuntimeError(code, file);
  programWorked();
  ending = {code, true};
  runExitProcedure();
  Str255 report = "Runtime error ";
  report.append(std::string_view(std::to_string(code)));
  report.append(" at ");
  report.append(codeLocation(caller));
  report.append(".");
  reportRuntimeError(code, report, file);
  machineEnd(code);
}

void processReset() {
  exitProcedure = nullptr;
  exitRunning = false;
  ending = {};
}
