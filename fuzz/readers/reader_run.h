#pragma once
// Runs the configuration reader, and through it one drop-file reader, in
// the virtual PC against files written from the fuzz input. The reader
// either returns with the record filled or ends the program with its own
// message, and leaves the files as they were; when it returns, the names
// it read are shown where names reach and may change colours there and
// nothing else (support/names_shown.h). Anything else (a crash, a sanitizer
// report, a hang, another exit) aborts the fuzzer.

#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzedReader {
  const char* fileName;     // where the input is written, under NODE1/
  const char* bbsType;      // the configuration's first line
  const char* messageName;  // the file's name as its messages show it
};

void fuzzDropFileReader(const FuzzedReader& reader, const uint8_t* data, size_t size);
// The first byte gives the length of PCBOARD.SYS, which follows; the rest
// is USERS.
void fuzzPcboardReader(const uint8_t* data, size_t size);
// The input is the configuration file itself.
void fuzzConfigReader(const uint8_t* data, size_t size);
