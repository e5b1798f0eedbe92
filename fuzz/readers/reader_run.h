#pragma once
// Runs one reader against files written from the fuzz input, in this
// process on the virtual PC. The reader either returns with the record
// filled or ends the program with its own message (its halt comes back
// here); anything else (a sanitizer report, a crash, a hang, another end)
// stops the fuzzer.

#include <cstddef>
#include <cstdint>

struct FuzzedReader {
  const char* fileName;     // where the input is written, in the drop directory
  const char* bbsType;      // the configuration's first line
  const char* messageName;  // the file's name as its messages show it
};

void fuzzDropFileReader(const FuzzedReader& reader, const uint8_t* data, size_t size);
// The first byte gives the length of PCBOARD.SYS, which follows; the rest
// is USERS.
void fuzzPcboardReader(const uint8_t* data, size_t size);
// The input is the configuration file itself.
void fuzzConfigReader(const uint8_t* data, size_t size);
