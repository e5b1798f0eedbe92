/*
 * Writes the input as NODE1/CALLINFO.BBS and reads it under type WC.
 */
#include "reader_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzDropFileReader({"CALLINFO.BBS", "WC", "CALLINFO.BBS"}, data, size);
  return 0;
}
