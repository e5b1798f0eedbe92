#pragma once
// The option that names where one kind of caller is taken: [ADDR:]PORT,
// on the address already set (127.0.0.1) unless one is given.

#include <string>
#include <string_view>

#include "base/command_line.h"

OptionSpec listenOption(std::string name, std::string_view help, std::string& address, std::string& port);
