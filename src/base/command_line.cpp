/*
 * Walks the leading options, hands each value to its table entry, and stops at help, version, the
 * first error or the program's own arguments. The same table is laid out as help in two columns. A
 * parser for bounded whole numbers stands beside them and shares no state with either.
 */
#include "base/command_line.h"

#include <cstdlib>
#include <sstream>

namespace {

constexpr size_t kHelpColumn = 34;
constexpr size_t kHelpWidth = 80;  // columns a help line may fill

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

namespace {

// The help's words filled into lines that end by column kHelpWidth, each
// after the first indented to kHelpColumn.
std::string filledHelp(const std::string& help, size_t firstColumn) {
  std::string text, word;
  size_t column = firstColumn;
  std::istringstream words(help);
  while (words >> word) {
    // The 1 is the blank before the word: at column 74 a word of 5 letters ends at 80 and stays,
    // one of 6 starts a new line.
    if (column > firstColumn && column + 1 + word.size() > kHelpWidth) {
      text += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
    } else if (column > firstColumn) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  }
  return text;
}

}  // namespace

std::string optionsHelp(const std::vector<OptionSpec>& options) {
  std::string text;
  for (const OptionSpec& option : options) {
    if (option.help.empty()) continue;
    std::string left = "  " + option.name + (option.form.empty() ? "" : "=" + option.form);
    // The sizes are unsigned, so the subtraction is made only when the left part is shorter than
    // the column.
    left += left.size() < kHelpColumn ? std::string(kHelpColumn - left.size(), ' ') : " ";
    text += left + filledHelp(option.help, left.size()) + "\n";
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
