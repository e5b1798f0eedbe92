#pragma once
// One command-line option of the form --name=value.

#include <string>

struct OptionArg {
  std::string name;   // up to the first '=', or the whole argument
  std::string value;  // after the first '='
  bool hasValue = false;
};

// Splits arg at its first '='. A bare "--help" prints usage on standard
// output and ends the program with code 0.
OptionArg readOption(const std::string& arg, const char* usage);
