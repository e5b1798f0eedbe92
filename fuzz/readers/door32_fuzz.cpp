/*
 * Writes the input as NODE1/DOOR32.SYS and reads it under type DOOR32.
 */
#include "reader_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzDropFileReader({"DOOR32.SYS", "DOOR32", "DOOR32.SYS"}, data, size);
  return 0;
}
