/*
 * Turns the command line of parrotone-scores into a ScoresRun, which holds the exit code and the
 * texts for stdout and stderr; nothing is printed here. parseCommandLine works with the setters of
 * optionTable, which fill ScoresOptions, and runScoresCommand then refuses options that do not go
 * together. After that it takes one of three ways: print the league's table, change the local
 * table, or print the local table. The exit code is 0 for success, 1 when a table cannot be read
 * or changed, and 2 for a wrong command line.
 */
#include "scoreboard/scores_command.h"

#include <vector>

#include "base/command_line.h"
#include "league/league_table.h"
#include "scoreboard/bulletin.h"
#include "scoreboard/league_bulletin.h"
#include "scoreboard/score_file.h"

namespace {

constexpr const char* kProgram = "parrotone-scores";

// Zero can stand for "not given" in removePlace and top because the values accepted for both begin
// at 1.
struct ScoresOptions {
  BulletinFormat format = BulletinFormat::Ansi;
  bool reset = false;
  int removePlace = 0;  // 0: none
  bool league = false;
  int top = 0;  // 0: not given
};

// The setters keep a reference to options, so it must outlive the returned table. Each setter
// returns what is wrong with the value, or an empty string when it is accepted.
std::vector<OptionSpec> optionTable(ScoresOptions& options) {
  return {
      {"--format", "ansi|text|json", "print the table as CP437 with ANSI colours (the default),\nplain text or JSON",
       [&options](const std::string& value) -> std::string {
         if (value == "ansi") options.format = BulletinFormat::Ansi;
         else if (value == "text") options.format = BulletinFormat::Text;
         else if (value == "json") options.format = BulletinFormat::Json;
         else return "expected ansi, text or json";
         return {};
       }},
      {"--reset", "", "empty the table (the old file is kept as FILE.bak)",
       [&options](const std::string& value) -> std::string {
         // A switch takes no value, so a form such as --reset=yes is an error and leaves the
         // option unset.
         if (!value.empty()) return "takes no value";
         options.reset = true;
         return {};
       }},
      {"--remove", "N", "remove place N, 1-10; the places below move up\n(the old file is kept as FILE.bak)",
       [&options](const std::string& value) -> std::string {
         // The bound comes from kScorePositions, but "1-10" in the message and the help is fixed
         // text and has to be changed with it.
         return parseBoundedNumber(value, 1, kScorePositions, options.removePlace) ? "" : "expected 1-10";
       }},
      {"--league", "", "print the InterBBS league's table, FILE (default: LEAGUE.DAT),\nwith each caller's BBS",
       [&options](const std::string& value) -> std::string {
         if (!value.empty()) return "takes no value";
         options.league = true;
         return {};
       }},
      {"--top", "N", "the league's best N places, 1-100 (default: 10)",
       [&options](const std::string& value) -> std::string {
         // The same holds here for kLeagueTablePlaces and the texts that say "1-100".
         return parseBoundedNumber(value, 1, static_cast<int>(kLeagueTablePlaces), options.top) ? ""
                                                                                               : "expected 1-100";
       }},
      {"--help", "", "show this text", nullptr},
  };
}

std::string usage() {
  // The option table needs something to refer to, though only its help texts are wanted here.
  ScoresOptions unused;
  return std::string("usage: ") + kProgram + " [--format=ansi|text|json] [--reset | --remove=N] [FILE]\n" +
         "       " + kProgram + " --league [--top=N] [--format=ansi|text|json] [FILE]\n\n" +
         "Prints the Parrotone high-score table FILE (default: SCORES.DAT in the current\n"
         "directory) as a bulletin, or changes it, under the lock the door takes; or\n"
         "the table of the InterBBS league that parrotone-league keeps.\n\n" +
         optionsHelp(optionTable(unused));
}

ScoresRun wrong(const std::string& why) {
  return {2, {}, std::string(kProgram) + ": " + why + "\n(" + kProgram + " --help lists the options)\n"};
}

ScoresRun change(const std::string& path, const ScoresOptions& options) {
  ScoreBoard board;
  // The caller comes here only with --reset or a place to remove, so without reset it must be
  // Remove. For Reset the place passed on is 0, which changeScoreBoard does not look at.
  const Upkeep upkeep = options.reset ? Upkeep::Reset : Upkeep::Remove;
  std::string error = changeScoreBoard(path, upkeep, options.removePlace, board);
  // Every failure of changeScoreBoard ends here, so the message about the backup below appears
  // only after the table was written.
  if (!error.empty()) return {1, {}, std::string(kProgram) + ": " + error + "\n"};
  const std::string done = options.reset ? "the table is empty"
                                         : "place " + std::to_string(options.removePlace) + " is removed";
  return {0, path + ": " + done + "; the table before is in " + backupPath(path) + "\n", {}};
}

ScoresRun printLeague(const std::string& path, const ScoresOptions& options) {
  LeagueTable table;
  const std::string error = readLeagueTable(path, table);
  if (!error.empty()) return {1, {}, std::string(kProgram) + ": " + error + "\n"};
  // A top of 0 becomes the default of 10; leagueBulletin lowers either number to the entries there
  // are.
  return {0, leagueBulletin(table, options.top ? options.top : kLeagueBulletinPlaces, options.format), {}};
}

}  // namespace

ScoresRun runScoresCommand(int argc, char** argv) {
  ScoresOptions options;
  const CommandLine line = parseCommandLine(argc, argv, optionTable(options), false, "unknown option");
  if (line.outcome == CommandLine::Outcome::Help) return {0, usage(), {}};
  if (line.outcome == CommandLine::Outcome::Error) return wrong(line.error);
  // firstArgument is the index of the first argument after the options: with argc 4 and
  // firstArgument 2 there are two files, which is refused.
  if (argc - line.firstArgument > 1) return wrong("one FILE at most");
  // These checks all come before a file is opened, so a contradictory command line changes
  // nothing.
  if (options.reset && options.removePlace != 0) return wrong("--reset and --remove cannot go together");
  if (options.league && (options.reset || options.removePlace != 0))
    return wrong("--league prints the league's table; parrotone-league keeps it");
  if (options.top != 0 && !options.league) return wrong("--top goes with --league");
  // The league branch comes first because its default file is LEAGUE.DAT, not SCORES.DAT.
  if (options.league) return printLeague(line.firstArgument < argc ? argv[line.firstArgument] : "LEAGUE.DAT", options);
  const std::string path = line.firstArgument < argc ? argv[line.firstArgument] : "SCORES.DAT";
  if (options.reset || options.removePlace != 0) return change(path, options);
  ScoreBoard board;
  std::string error = readScoreBoard(path, board);
  if (!error.empty()) return {1, {}, std::string(kProgram) + ": " + error + "\n"};
  // A table without scores is no error: it prints the bulletin's empty form and exits with 0.
  return {0, bulletin(board, options.format), {}};
}
