#include "host/pc/backend.h"

#include <cstdlib>

#include "host/pc/program_waits.h"

namespace {
Backend* installed = nullptr;
}  // namespace

void installBackend(Backend& backend) { installed = &backend; }

Backend& backend() { return *installed; }

void machineEnd(int code) {
  programWaits();
  installed->end(code);
  std::abort();  // a backend's end does not return
}
