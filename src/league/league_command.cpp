/*
 * Parses the command line in two stages and runs one command. runLeagueCommand reads the global
 * options up to the command word; init then parses the remainder with its own table, while send
 * and toss accept nothing further. Option handlers write straight into the variables they were
 * given and return an error text, empty when the value is good. Every path ends in a
 * LeagueCommandRun, built by wrong for a bad command line and by failed for a command that could
 * not finish.
 */
#include "league/league_command.h"

#include <vector>

#include "base/command_line.h"
#include "base/program_version.h"
#include "league/league_init.h"
#include "league/league_send.h"
#include "league/league_toss.h"
#include "league/signing.h"

namespace {

constexpr const char* kProgram = "parrotone-league";

// The handler keeps a reference to dir, so dir must outlive the returned table.
std::vector<OptionSpec> globalOptions(std::string& dir) {
  return {
      {"--dir", "DIR", "the league's directory, where SCORES.DAT and LEAGUE.CFG are\n(default: the current one)",
       [&dir](const std::string& value) -> std::string {
         if (value.empty()) return "expected a directory";
         dir = value;
         return {};
       }},
      {"--help", "", "show this text", nullptr},
      {"--version", "", "show the version", nullptr},
  };
}

// Stores the address only once it has parsed, so a bad value leaves out untouched.
OptionSpec addressOption(const char* name, const char* help, FtnAddress& out) {
  return {name, "ZONE:NET/NODE[.POINT]", help, [&out](const std::string& value) -> std::string {
            auto address = parseFtnAddress(value);
            if (!address) return "expected an FTN address such as 2:250/1";
            out = *address;
            return {};
          }};
}

OptionSpec textOption(const char* name, const char* form, const char* help, std::string& out) {
  return {name, form, help, [&out](const std::string& value) -> std::string {
            if (value.empty()) return "expected a value";
            out = value;
            return {};
          }};
}

// The handlers refer to the fields of s, which must stay in place until parsing is done.
std::vector<OptionSpec> initOptions(LeagueSettings& s) {
  return {
      textOption("--league", "NAME", "the league's name, the same on every member", s.league),
      addressOption("--address", "this BBS's FTN address", s.address),
      textOption("--bbs", "NAME", "this BBS's name in the league's table", s.bbs),
      addressOption("--hub", "the hub's address (this BBS's own on the hub)", s.hub),
      textOption("--hub-key", "KEY", "the hub's public key, from the hub's sysop", s.hubKey),
      textOption("--outbound", "DIR", "the mailer's outbound directory", s.outbound),
      {"--outbound-zone", "ZONE", "the zone whose mail that directory holds (default: this BBS's)",
       [&s](const std::string& value) -> std::string {
         return parseBoundedNumber(value, 1, 32767, s.outboundZone) ? "" : "expected 1-32767";
       }},
      textOption("--inbound", "DIR", "the mailer's inbound directory", s.inbound),
      {"--flavour", "normal|crash", "the league's mail as normal (.flo) or crash (.clo) mail",
       [&s](const std::string& value) -> std::string {
         if (value == "normal") s.flavour = Flavour::Normal;
         else if (value == "crash") s.flavour = Flavour::Crash;
         else return "expected normal or crash";
         return {};
       }},
  };
}

std::string usage() {
  // Throwaway targets: the help text is made from the same tables that parsing uses, so the two
  // cannot drift apart, and no handler is run.
  std::string dir;
  LeagueSettings unused;
  return std::string("usage: ") + kProgram + " [--dir=DIR] init OPTION...\n" + "       " + kProgram +
         " [--dir=DIR] send | toss\n\n"
         "init writes a league file LEAGUE.CFG and a key pair for this BBS; send carries\n"
         "the scores the door queued to the hub through the mailer's outbound; toss\n"
         "checks and merges the league packets in the mailer's inbound.\n\n" +
         optionsHelp(globalOptions(dir)) + "\ninit's options:\n" + optionsHelp(initOptions(unused));
}

// Status 2 marks a mistake in the command line and points to --help; failed uses 1 for problems
// met while doing the work.
LeagueCommandRun wrong(const std::string& why) {
  return {2, {}, std::string(kProgram) + ": " + why + "\n(" + kProgram + " --help lists the commands)\n"};
}

LeagueCommandRun failed(const std::string& why) { return {1, {}, std::string(kProgram) + ": " + why + "\n"}; }

std::string checkInitSettings(const LeagueSettings& s) {
  // Zone 0 means the option was not given, since parseFtnAddress accepts no zone below 1.
  if (s.league.empty() || s.bbs.empty() || s.address.zone == 0 || s.hub.zone == 0 || s.outbound.empty() ||
      s.inbound.empty())
    return "init needs --league, --address, --bbs, --hub, --outbound and --inbound";
  if (!fitName(s.league) || !fitName(s.bbs)) return "a name is 1-80 characters, none of them a control character";
  // The key may be left out, but one that is given must be well formed.
  if (!s.hubKey.empty() && !wellFormedPublicKey(s.hubKey)) return "--hub-key: expected 64 hexadecimal digits";
  return {};
}

LeagueCommandRun init(const std::string& dir, int argc, char** argv) {
  LeagueSettings s;
  // argv starts at the word "init", which stands where a program's name normally would.
  const CommandLine line = parseCommandLine(argc, argv, initOptions(s), true, "unknown option");
  // Any outcome but Run is refused; those that bring no error text get the general message.
  if (line.outcome != CommandLine::Outcome::Run) return wrong(line.error.empty() ? "init takes options" : line.error);
  const std::string problem = checkInitSettings(s);
  if (!problem.empty()) return wrong(problem);
  // Makes the mailer's directories independent of the current directory, as later runs may start
  // elsewhere. The loop goes over pointers so that s itself changes; a directory that cannot be
  // resolved keeps the text as typed.
  for (std::string* mailerDir : {&s.outbound, &s.inbound})
    if (const std::string absolute = absoluteDirectory(*mailerDir); !absolute.empty()) *mailerDir = absolute;
  s.dir = absoluteDirectory(dir);
  // Unlike the mailer's directories, the league's own has to exist, because init writes into it.
  if (s.dir.empty()) return failed(dir + ": no such directory");
  std::string note;
  const std::string error = initLeague(s, note);
  return error.empty() ? LeagueCommandRun{0, note, {}} : failed(error);
}

LeagueCommandRun sendOrToss(const std::string& dir, const std::string& command) {
  LeagueRun run;
  std::string error = startLeagueRun(dir, run);
  // Runs only after a successful start; otherwise the start's error is carried to the end.
  if (error.empty()) error = command == "send" ? sendQueuedScores(run) : tossInbound(run);
  // The log is written only with the lock in hand, so a run that failed to get it reports through
  // its result alone.
  if (!error.empty() && run.lock.fd >= 0) logLeague(run.log, command + " stopped: " + error);
  // Called on failure too, even when startLeagueRun stopped partway.
  endLeagueRun(run);
  return error.empty() ? LeagueCommandRun{} : failed(error);
}

}  // namespace

LeagueCommandRun runLeagueCommand(int argc, char** argv) {
  std::string dir = ".";
  const CommandLine line = parseCommandLine(argc, argv, globalOptions(dir), false, "unknown option");
  if (line.outcome == CommandLine::Outcome::Help) return {0, usage(), {}};
  if (line.outcome == CommandLine::Outcome::Version)
    return {0, std::string(kProgram) + " " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "\n", {}};
  if (line.outcome == CommandLine::Outcome::Error) return wrong(line.error);
  if (line.firstArgument >= argc) return wrong("a command is missing: init, send or toss");
  const std::string command = argv[line.firstArgument];
  // Counts the command word itself: for "parrotone-league --dir=X send", argc is 3 and
  // firstArgument 2, so rest is 1 and the command has no arguments.
  const int rest = argc - line.firstArgument;
  if (command == "init") return init(dir, rest, argv + line.firstArgument);
  // Checked before the argument count, so a mistyped command is reported as unknown whatever
  // follows it.
  if (command != "send" && command != "toss") return wrong("unknown command " + command);
  if (rest > 1) return wrong(command + " takes no arguments");
  return sendOrToss(dir, command);
}
