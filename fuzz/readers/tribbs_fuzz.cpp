/*
 * Writes the input as NODE1/TRIBBS.SYS and reads it under type TRIBBS.
 */
#include "reader_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzDropFileReader({"TRIBBS.SYS", "TRIBBS", "TRIBBS.SYS"}, data, size);
  return 0;
}
