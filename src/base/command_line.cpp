#include "base/command_line.h"

#include <cstdlib>

namespace {

constexpr size_t kHelpColumn = 34;
constexpr size_t kHelpLineEnd = 80;

// Entries without a take function are passed over, so an entry that is only listed cannot hide the
// real one, and the caller may call take on what it gets.
const OptionSpec* findOption(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& option : options)
    if (option.name == name && option.take) return &option;
  return nullptr;
}

// Empty when the argument was taken, else the error. An option without
// "=" takes the empty value: a flag takes it, others say what they expect.
std::string takeOption(const std::string& arg, const std::vector<OptionSpec>& options, const std::string& unknown) {
  // Only the first "=" splits: "--a=b=c" gives the name "--a" and the value "b=c".
  const size_t eq = arg.find('=');
  const OptionSpec* option = findOption(options, arg.substr(0, eq));
  if (!option) return arg + ": " + unknown;
  const std::string why = option->take(eq == std::string::npos ? "" : arg.substr(eq + 1));
  return why.empty() ? why : arg + ": " + why;
}

// The help's words filled into lines that end by column 80, each line
// after the first indented to the help's column. Line breaks in the help
// count as spaces, so the table's texts need not be broken by hand.
std::string wrappedHelp(std::string_view help) {
  constexpr size_t kWidth = kHelpLineEnd - kHelpColumn;
  std::string text, line;
  size_t at = 0;
  while (at < help.size()) {
    const size_t start = help.find_first_not_of(" \n", at);
    if (start == std::string_view::npos) break;
    at = help.find_first_of(" \n", start);
    const std::string word(help.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      text += line + "\n" + std::string(kHelpColumn, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text + line;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv, const std::vector<OptionSpec>& options, bool optionsOnly,
                             const std::string& unknown) {
  CommandLine result;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsOnly && arg == "--") {
      // Steps over the "--" itself, so that firstArgument points at what follows it.
      ++i;
      break;
    }
    if (!optionsOnly && arg.rfind("--", 0) != 0) break;
    // Comes before the table lookup, so the table never sees these two bare forms; "--help=x" does
    // go to it.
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
    std::string left = "  " + option.name;
    if (!option.form.empty()) left.append("=").append(option.form);
    // A name too long for its column has its help on the lines below.
    text += left.size() < kHelpColumn ? left + std::string(kHelpColumn - left.size(), ' ')
                                      : left + "\n" + std::string(kHelpColumn, ' ');
    text += wrappedHelp(option.help) + "\n";
  }
  return text;
}

bool parseBoundedNumber(const std::string& text, int low, int high, int& out) {
  // Nine digits are at most 999999999, which fits a 32-bit long, so strtol cannot overflow. Signs
  // and blanks are refused, and out keeps its old value on every failure.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}
