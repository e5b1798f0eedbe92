/*
 * Writes the input as NODE1/CHAIN.TXT and reads it under type WWIV.
 */
#include "reader_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzDropFileReader({"CHAIN.TXT", "WWIV", "CHAIN.TXT"}, data, size);
  return 0;
}
