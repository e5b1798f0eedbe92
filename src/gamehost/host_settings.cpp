/*
 * Turns the command line into a HostSettings and then holds it against the file system. One table
 * of options serves both the parser and the help text; its functions keep references into the
 * settings it was built from and return an empty string for success, else what was expected.
 * parseHostSettings has to run first, since completeHostSettings fills in or replaces what parsing
 * left, stopping at the first error.
 */
#include "gamehost/host_settings.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gamehost/listen_option.h"
#include "host/lines/line_choice.h"

namespace {

constexpr int kMaxNodes = 32767;  // the door record's node number is 16-bit
constexpr int kMaxMinutes = 1440;
constexpr int kMaxSilenceSeconds = 600;
constexpr int kMaxPerAddress = 99;
constexpr size_t kMaxGameDirLength = 200;  // the door's paths hold 255 characters
// textOption's error message spells this limit out, so the two must change together.
constexpr size_t kMaxSiteTextLength = 60;

// Texts that go into the door's configuration file: one line each.
bool plainText(const std::string& text) {
  if (text.empty() || text.size() > kMaxSiteTextLength) return false;
  // A CR or LF would start a line of its own in the configuration file and shift those after it.
  // Bytes from 0x80 up pass, and the size limit counts bytes, not characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// The check and its message share low and high: --nodes answers a bad value with "expected
// 1-32767". The message is copied into the function, but out is held by reference and must outlive
// the returned option.
OptionSpec numberOption(const char* name, const char* form, const char* help, int low, int high, int& out) {
  const std::string expected = "expected " + std::to_string(low) + "-" + std::to_string(high);
  return {name, form, help, [low, high, &out, expected](const std::string& value) {
            return parseBoundedNumber(value, low, high, out) ? std::string() : expected;
          }};
}

OptionSpec textOption(const char* name, const char* form, const char* help, std::string& out) {
  return {name, form, help, [&out](const std::string& value) -> std::string {
            if (!plainText(value)) return "expected 1-60 printable characters";
            out = value;
            return {};
          }};
}

OptionSpec pathOption(const char* name, const char* form, const char* help, std::string& out) {
  return {name, form, help, [&out](const std::string& value) -> std::string {
            if (value.empty()) return "expected a path";
            out = value;
            return {};
          }};
}

std::vector<OptionSpec> settingsTable(HostSettings& settings) {
  std::vector<OptionSpec> table = {
      listenOption("--listen", "where callers connect (default 127.0.0.1:2323; port 0\npicks a free one)",
                   settings.address, settings.port),
      numberOption("--nodes", "N", "callers who can play at once, 1-32767 (default 4)", 1, kMaxNodes, settings.nodes),
      pathOption("--door", "PATH", "the door program (default: parrotone beside this program)", settings.door),
      pathOption("--dir", "DIR", "the game directory: SCORES.DAT and nodes/ (default: .)", settings.gameDir),
      {"--charset", "auto|cp437|utf8",
       "what the callers' terminals speak; auto (the default)\nasks each terminal its type (telnet, RLogin, SSH) and\n"
       "takes CP437 for BBS terminals and no answer, UTF-8\nfor xterm, linux, screen and their kin",
       [&settings](const std::string& value) -> std::string {
         return parseCallerCharset(value, settings.charset) ? "" : "expected auto, cp437 or utf8";
       }},
      textOption("--bbs-name", "TEXT", "the BBS name the door shows (default Parrotone)", settings.bbsName),
      textOption("--sysop", "TEXT", "the sysop name the door shows (default Sysop)", settings.sysopName),
      numberOption("--minutes", "N", "each caller's time limit (default 60)", 1, kMaxMinutes, settings.minutes),
      numberOption("--per-address", "N", "connections at once from one address, 1-99 (default 2)", 1, kMaxPerAddress,
                   settings.perAddress),
      numberOption("--silence-limit", "SECONDS",
                   "hang up on a caller who sends nothing at all (not even\na telnet answer) for this long, 1-600 (default 30)",
                   1, kMaxSilenceSeconds, settings.silenceSeconds),
      pathOption("--log", "FILE", "append the log to FILE instead of standard error (-)", settings.logPath),
  };
  for (OptionSpec& option : webOptions(settings.web)) table.push_back(std::move(option));
  for (OptionSpec& option : rloginOptions(settings.rlogin)) table.push_back(std::move(option));
  for (OptionSpec& option : sshOptions(settings.ssh)) table.push_back(std::move(option));
  table.push_back({"--version", "", "show the program's name and version", nullptr});
  table.push_back({"--help", "", "show this text", nullptr});
  return table;
}

// Goes by the running executable, not the current directory or PATH. For /opt/x/parrotone-host the
// name "parrotone" gives /opt/x/parrotone, and an empty name gives /opt/x/ with its slash. If the
// link cannot be read, the bare name comes back.
std::string besideThisProgram(const char* name) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  // readlink writes no terminating NUL, so the string is built from the returned length.
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace

CommandLine parseHostSettings(int argc, char** argv, HostSettings& settings) {
  return parseCommandLine(argc, argv, settingsTable(settings), true, "unknown option (see --help)");
}

std::string completeHostSettings(HostSettings& settings) {
  if (settings.door.empty()) settings.door = besideThisProgram("parrotone");
  if (access(settings.door.c_str(), X_OK) != 0) return settings.door + ": " + std::strerror(errno);
  // The game directory as an absolute path the door can take whole.
  char resolved[PATH_MAX];
  // realpath fails on a directory that does not exist, so a missing game directory ends here.
  if (!realpath(settings.gameDir.c_str(), resolved)) return settings.gameDir + ": " + std::strerror(errno);
  const std::string path = resolved;
  // Measured on the resolved path, since a short "." may stand for a long one. The 55 characters
  // left of the door's 255 have to hold what is appended, such as the 23 of
  // /nodes/32767/door32.sys.
  if (path.size() > kMaxGameDirLength) return settings.gameDir + ": the path is too long for the door";
  if (path.find('\\') != std::string::npos)
    return settings.gameDir + ": the door cannot take a path with a backslash";
  // Replaced after the checks, so their messages name the directory as the user gave it.
  settings.gameDir = path;
  if (std::string error = completeRloginSettings(settings.rlogin); !error.empty()) return error;
  completeSshSettings(settings.ssh, path);
  return completeWebSettings(settings.web, besideThisProgram(""));
}

std::string hostSettingsUsage() {
  // The table's references need an object to bind to, even when just its texts are wanted.
  HostSettings unused;
  return "usage: parrotone-host [options]\n\n" + optionsHelp(settingsTable(unused));
}
