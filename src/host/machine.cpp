// Start and end of the emulated PC on the real host.
#include "host/machine.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "host/host_internal.h"
#include "host/options.h"
#include "host/renderer.h"
#include "host/serial_ports.h"
#include "host/terminal.h"
#include "host/virtual_pc.h"

namespace {

int64_t startMs = -1;

// Standard input carries a caller when a COM port's line is stdio.
bool stdioIsLine() {
  for (int port = 1; port <= 4; ++port)
    if (serialPortUsesStdio(port)) return true;
  return false;
}

}  // namespace

void hostStart(int argc, char** argv) {
  startMs = realMilliseconds();
  int first = parseHostOptions(argc, argv);
  std::vector<char*> doorArgs{argc > 0 ? argv[0] : const_cast<char*>("parrotone")};
  for (int i = first; i < argc; ++i) doorArgs.push_back(argv[i]);
  processSetArguments(static_cast<int>(doorArgs.size()), doorArgs.data());
  serialPortsStart(hostOptions);
  terminalOpen(hostOptions.console, stdioIsLine() ? STDIN_FILENO : -1);
  signalsInstall();
}

void hostEnd(int code) {
  if (hostIsVirtual()) virtualPcFinish(code, false);
  rendererFlush();
  terminalRestore();
  std::exit(code);
}

int64_t hostMilliseconds() {
  if (hostIsVirtual()) return virtualPcMilliseconds();
  if (startMs < 0) startMs = realMilliseconds();
  return realMilliseconds() - startMs;
}
