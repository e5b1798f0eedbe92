#pragma once
// Options of the form --name=value at the front of a program's arguments.
// Each option is described once, in a table: its name, the form of its
// value, its help and how the value is taken. The same table parses the
// command line and makes the --help text.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct OptionSpec {
  // The form and the help are literals, which cost a program nothing to
  // hold while it parses its command line.
  std::string name;       // "--telnet"
  std::string_view form;  // "auto|on|off": the help shows name=form (name alone when empty)
  std::string_view help;  // filled into lines of 80 columns; empty: the option is not listed
  // Takes the value: empty when taken, else why it is wrong. An entry
  // without one only lists another form of the option before it.
  std::function<std::string(const std::string& value)> take;
};

struct CommandLine {
  enum class Outcome { Run, Help, Version, Error };
  Outcome outcome = Outcome::Run;
  int firstArgument = 1;  // the program's own first argument
  std::string error;      // "ARGUMENT: why" for Error
};

// Takes options from argv[1] on. With optionsOnly every argument must be
// an option; else the options end at the first argument that does not
// start with "--", or just after "--". A bare "--help" asks for the help,
// a bare "--version" for the version; an option the table does not know is
// wrong for the reason unknown. An option given without "=" takes the empty
// value (a flag).
CommandLine parseCommandLine(int argc, char** argv, const std::vector<OptionSpec>& options, bool optionsOnly,
                             const std::string& unknown);

// One entry per listed option: "  NAME=FORM" and its help beside it, in
// lines that end by column 80.
std::string optionsHelp(const std::vector<OptionSpec>& options);

// A whole number from low to high written in decimal digits alone.
bool parseBoundedNumber(const std::string& text, int low, int high, int& out);
