#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/dos/files.h"
#include "host/dos/process.h"

namespace {

enum class ShellKind { Bash, Posix, Other };

ShellKind shellKind(const std::string& program) {
  const size_t slash = program.rfind('/');
  const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  if (name == "bash") return ShellKind::Bash;
  for (const char* posix : {"sh", "dash", "ash", "ksh", "mksh", "yash", "posh"})
    if (name == posix) return ShellKind::Posix;
  return ShellKind::Other;
}

// The word that the door tells the sysop to type, defined after the sysop's
// own settings so that none of them can change it.
const char kExitWord[] = "unalias EXIT 2>/dev/null\nEXIT() { exit \"$@\"; }\n";

// A text in single quotes for a shell: each ' becomes '\''.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string startupText(ShellKind kind, const char* sysopEnv) {
  std::string text;
  if (kind == ShellKind::Bash) text = "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n";
  if (kind == ShellKind::Posix && sysopEnv != nullptr && sysopEnv[0] != '\0')
    text = ". " + shellQuoted(sysopEnv) + "\n";
  return text + kExitWord;
}

// A pipe that holds the whole text, its read end left open for the child
// (above the standard descriptors); -1 when none can be made.
int startupDescriptor(const std::string& text) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const bool written = write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(ends[1]);
  const int inherited = written ? fcntl(ends[0], F_DUPFD, STDERR_FILENO + 1) : -1;
  close(ends[0]);
  return inherited;
}

// Runs the shell with ENV naming the start-up for the time of the child.
int runWithEnv(const Str255& path, const std::string& startupPath, bool (*endEarly)()) {
  const char* previous = std::getenv("ENV");
  const std::string kept = previous == nullptr ? "" : previous;
  setenv("ENV", startupPath.c_str(), 1);
  const int result = runProgram(path, "-i", endEarly);
  if (previous == nullptr)
    unsetenv("ENV");
  else
    setenv("ENV", kept.c_str(), 1);
  return result;
}

}  // namespace

int runCommandInterpreter(const Str255& path, bool (*endEarly)()) {
  const ShellKind kind = shellKind(hostPath(path));
  if (kind == ShellKind::Other) return runProgram(path, "", endEarly);
  const int startup = startupDescriptor(startupText(kind, std::getenv("ENV")));
  if (startup < 0) return runProgram(path, "", endEarly);
  const std::string startupPath = "/dev/fd/" + std::to_string(startup);
  const int result = kind == ShellKind::Bash
                         ? runProgram(path, Str255(("--rcfile " + startupPath + " -i").c_str()), endEarly)
                         : runWithEnv(path, startupPath, endEarly);
  close(startup);
  return result;
}
