#include "base/command_line.h"

#include <cstdlib>

namespace {

constexpr size_t kHelpColumn = 34;

const OptionSpec* findOption(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& option : options)
    if (option.name == name && option.take) return &option;
  return nullptr;
}

// Empty when the argument was taken, else the error. An option without
// "=" takes the empty value: a flag takes it, others say what they expect.
std::string takeOption(const std::string& arg, const std::vector<OptionSpec>& options, const std::string& unknown) {
  const size_t eq = arg.find('=');
  const OptionSpec* option = findOption(options, arg.substr(0, eq));
  if (!option) return arg + ": " + unknown;
  const std::string why = option->take(eq == std::string::npos ? "" : arg.substr(eq + 1));
  return why.empty() ? why : arg + ": " + why;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv, const std::vector<OptionSpec>& options, bool optionsOnly,
                             const std::string& unknown) {
  CommandLine result;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsOnly && arg == "--") {
      ++i;
      break;
    }
    if (!optionsOnly && arg.rfind("--", 0) != 0) break;
    if (arg == "--help" || arg == "--version") {
      result.outcome = arg == "--help" ? CommandLine::Outcome::Help : CommandLine::Outcome::Version;
      return result;
    }
    result.error = takeOption(arg, options, unknown);
    if (!result.error.empty()) {
      result.outcome = CommandLine::Outcome::Error;
      return result;
    }
  }
  result.firstArgument = i;
  return result;
}

std::string optionsHelp(const std::vector<OptionSpec>& options) {
  std::string text;
  for (const OptionSpec& option : options) {
    if (option.help.empty()) continue;
    std::string left = "  " + option.name + (option.form.empty() ? "" : "=" + option.form);
    left += left.size() < kHelpColumn ? std::string(kHelpColumn - left.size(), ' ') : " ";
    std::string help = option.help;
    for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
      help.insert(at + 1, kHelpColumn, ' ');
    text += left + help + "\n";
  }
  return text;
}

bool parseBoundedNumber(const std::string& text, int low, int high, int& out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}
