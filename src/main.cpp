/*
 * Runs parrotoneMain only if hostStart's outcome is Run; otherwise hostStartReport gives the exit
 * code.
 */
#include "game/main_flow.h"
#include "host/host_start.h"

int main(int argc, char** argv) {
  const HostStart start = hostStart(argc, argv);
  if (start.outcome != HostStart::Outcome::Run) return hostStartReport(start);
  parrotoneMain();
}
