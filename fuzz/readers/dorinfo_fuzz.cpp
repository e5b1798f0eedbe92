/*
 * Writes the input under a lower-case name, while messages must show DORINFO1.DEF.
 */
#include "reader_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzDropFileReader({"dorinfo1.def", "RBBS", "DORINFO1.DEF"}, data, size);
  return 0;
}
