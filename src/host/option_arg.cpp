/*
 * Cuts an argument into name and value, answering a bare --help on the spot.
 */
#include "host/option_arg.h"

#include <cstdio>
#include <cstdlib>

OptionArg readOption(const std::string& arg, const char* usage) {
  OptionArg option;
  const size_t eq = arg.find('=');
  option.name = arg.substr(0, eq);
  option.hasValue = eq != std::string::npos;
  // "--log=a=b" gives "a=b"; "--log=" gives an empty value with hasValue set.
  if (option.hasValue) option.value = arg.substr(eq + 1);
  if (option.name == "--help" && !option.hasValue) {
    std::fputs(usage, stdout);
    std::exit(0);
  }
  return option;
}
