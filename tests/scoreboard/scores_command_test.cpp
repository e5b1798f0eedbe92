// parrotone-scores on small SCORES.DAT fixtures: the three forms, the
// upkeep with its backup, damaged files left as they were, and the lock.
#include "scoreboard/scores_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "scoreboard/scores_fixtures.h"
#include "support/hostile_names.h"
#include "support/temp_dir.h"

namespace {

// Builds one 258-byte record: the score in two bytes, low byte first, a length byte, then the name
// padded with zeros. A score of 300 gives 0x2C 0x01, and -3 gives 0xFD 0xFF. The name must be at
// most 255 bytes: a longer one would overflow the length byte and make the record grow past 258.
std::string record(int score, const std::string& name) {
  std::string bytes(258, '\0');
  bytes[0] = static_cast<char>(score & 0xFF);
  bytes[1] = static_cast<char>((score >> 8) & 0xFF);
  bytes[2] = static_cast<char>(name.size());
  bytes.replace(3, name.size(), name);
  return bytes;
}

// Four games and six empty places; one name with CP437 letters (ö, Ü).
std::string fourGames() {
  // The two scores of 9 are a tie on purpose: equal neighbours are valid, and they keep their
  // order in the file.
  std::string bytes = record(12, "NIGHT OWL") + record(9, "ALICE APPLE") + record(9, "J\x94RG M\x9ALLER") +
                      record(4, "BOB BROWN");
  // Fills the table up to ten records, 2580 bytes, so that anything appended after it is an
  // eleventh record.
  for (int i = 0; i < 6; ++i) bytes += record(0, "");
  return bytes;
}

class ScoresCommand : public TempDirTest {};

}  // namespace

TEST_F(ScoresCommand, PrintsTheTableInEachForm) {
  writeFile("SCORES.DAT", fourGames(), 0444);  // a reader needs no write permission

  ScoresRun text = runScores({"--format=text"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out,
            "Parrotone high scores\n\n"
            "Place  Name                       Score\n"
            "    1  NIGHT OWL                     12\n"
            "    2  ALICE APPLE                    9\n"
            "    3  J\x94RG M\x9ALLER                    9\n"
            "    4  BOB BROWN                      4\n");

  ScoresRun json = runScores({"--format=json", "SCORES.DAT"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  // Parsed values are compared, so the spacing of the JSON is left free. The names must have
  // become UTF-8: byte 0x94 in the file is ö here.
  const nlohmann::json expected = nlohmann::json::parse(R"([
      {"place": 1, "name": "NIGHT OWL", "score": 12},
      {"place": 2, "name": "ALICE APPLE", "score": 9},
      {"place": 3, "name": "JöRG MÜLLER", "score": 9},
      {"place": 4, "name": "BOB BROWN", "score": 4}])");
  EXPECT_EQ(nlohmann::json::parse(json.out), expected);

  ScoresRun ansi = runScores({});
  EXPECT_EQ(ansi.exitCode, 0) << ansi.err;
  EXPECT_NE(ansi.out.find("\x1B[1;37m NIGHT OWL"), std::string::npos);
  const std::string plain = withoutColours(ansi.out);
  EXPECT_NE(plain.find("\xBA  3 \xB3 J\x94RG M\x9ALLER               \xB3     9 \xBA\r\n"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("  5 \xB3"), std::string::npos);  // empty places are left out
  // The first line feed must directly follow the first carriage return, so a bare \n before it
  // fails. With neither present the test fails too, since npos + 1 is 0.
  EXPECT_EQ(plain.find('\n'), plain.find("\r\n") + 1);
  // Printing in all three forms has left the bytes of the table as they were.
  EXPECT_EQ(readFile("SCORES.DAT"), fourGames());
}

TEST_F(ScoresCommand, NamesCannotActOnTheReadersTerminal) {
  // The name holds the ANSI sequence that clears the screen. A file of one record is enough, as a
  // table may be shorter than ten.
  writeFile("SCORES.DAT", record(3, "EVIL\x1B[2JNAME"));
  ScoresRun text = runScores({"--format=text"});
  EXPECT_NE(text.out.find("EVIL?[2JNAME"), std::string::npos) << text.out;
  // Colour sequences are the only escapes taken out, so an escape character left over would have
  // come from the name.
  EXPECT_EQ(withoutColours(runScores({}).out).find('\x1B'), std::string::npos);
}

// Each name shows its first 25 characters as the door's table does: colour
// codes change colours, every other code shows as its characters, and the
// score column stays in place.
TEST_F(ScoresCommand, HostileNamesChangeColoursAndNothingElse) {
  for (const HostileName& hostile : hostileNames()) {
    SCOPED_TRACE(hostile.what);
    // The length byte of a record cannot count past 255, so longer names are cut before they are
    // stored.
    writeFile("SCORES.DAT", record(3, hostile.name.substr(0, 255)));
    std::string shown = hostile.shownIn25();
    // Pads to the 25 columns of the name, which pins the score to its place after a short name as
    // well.
    shown.resize(25, ' ');
    EXPECT_NE(runScores({"--format=text"}).out.find("    1  " + shown + "      3\n"), std::string::npos);
    const std::string plain = withoutColours(runScores({}).out);
    EXPECT_NE(plain.find("\xB3 " + shown + " \xB3     3 \xBA"), std::string::npos) << plain;
    EXPECT_EQ(plain.find_first_of("\x1B\a\b\f"), std::string::npos);
  }
}

TEST_F(ScoresCommand, AFreshTableHasNoScoresYet) {
  writeFile("SCORES.DAT", record(0, ""));  // as the door creates it
  EXPECT_EQ(runScores({"--format=text"}).out, "Parrotone high scores\n\nNo scores yet.\n");
  EXPECT_EQ(runScores({"--format=json"}).out, "[]\n");
  // The frame is whole: no column lines start or end on bars without rows.
  const std::string bar(40, '\xCD'), indent(19, ' ');
  EXPECT_EQ(withoutColours(runScores({}).out),
            indent + "\xC9" + bar + "\xBB\r\n" +
            indent + "\xBA    P A R R O T O N E   S C O R E S     \xBA\r\n" +
            indent + "\xCC" + bar + "\xB9\r\n" +
            indent + "\xBA  No scores yet.                        \xBA\r\n" +
            indent + "\xC8" + bar + "\xBC\r\n");
}

TEST_F(ScoresCommand, RemoveAndResetChangeTheTableAndKeepABackup) {
  // The eleventh record lies outside the ten places shown, and every change below must carry it
  // along untouched.
  writeFile("SCORES.DAT", fourGames() + record(99, "BEYOND TEN"));
  ScoresRun removed = runScores({"--remove=2"});
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(readFile("SCORES.DAT.bak"), fourGames() + record(99, "BEYOND TEN"));
  // Removing place 2 moves places 3 and 4 up and adds an empty record at place ten. Three games
  // and seven empty records keep the size at ten, so the eleventh record stays at offset 2580.
  std::string after = record(12, "NIGHT OWL") + record(9, "J\x94RG M\x9ALLER") + record(4, "BOB BROWN");
  for (int i = 0; i < 7; ++i) after += record(0, "");
  EXPECT_EQ(readFile("SCORES.DAT"), after + record(99, "BEYOND TEN"));  // records past ten are the door's too

  // Three games are left, so place 4 is a valid number with nothing in it: that gives exit code 1,
  // not the 2 of a wrong command line.
  ScoresRun empty = runScores({"--remove=4"});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_NE(empty.err.find("place 4 is empty"), std::string::npos);
  EXPECT_EQ(readFile("SCORES.DAT"), after + record(99, "BEYOND TEN"));

  EXPECT_EQ(runScores({"--reset", "SCORES.DAT"}).exitCode, 0);
  // The backup goes back one change only: it now holds the table from just before the reset, in
  // place of the one saved by --remove.
  EXPECT_EQ(readFile("SCORES.DAT.bak"), after + record(99, "BEYOND TEN"));
  EXPECT_EQ(readFile("SCORES.DAT"), std::string(10 * 258, '\0') + record(99, "BEYOND TEN"));
}

// A file-size limit of 1 KB stands in for a full disk: the backup cannot
// be written, so nothing changes, and no temporary file is left.
TEST_F(ScoresCommand, AChangeOnAFullDiskLeavesTheTableAndItsBackupAsTheyWere) {
  writeFile("SCORES.DAT", fourGames());
  writeFile("SCORES.DAT.bak", "the backup of an earlier change");
  for (const char* change : {"--reset", "--remove=1"}) {
    // The limit is set in a child process because it holds for the whole process, and a lowered
    // hard limit cannot be raised again without privilege. In this process it would reach every
    // later test.
    const pid_t pid = fork();
    if (pid == 0) {
      // Going past the limit raises SIGXFSZ, which by default kills the process. Ignored, it lets
      // the write fail with an error that the command can report.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1024, 1024};
      // The table is 2580 bytes, so a copy of it cannot fit within 1024.
      setrlimit(RLIMIT_FSIZE, &limit);
      // _exit carries the result to the parent without running the exit handlers or flushing the
      // output buffers copied from it.
      _exit(runScores({change}).exitCode);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // WIFEXITED is checked first, so a child killed by a signal does not pass as a reported
    // failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << change;
    EXPECT_EQ(readFile("SCORES.DAT"), fourGames()) << change;
    EXPECT_EQ(readFile("SCORES.DAT.bak"), "the backup of an earlier change") << change;
  }
  std::vector<std::string> names;
  // Listing the whole directory finds a leftover temporary file under any name. The order of the
  // listing is unspecified, hence the sort.
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SCORES.DAT", "SCORES.DAT.bak"}));
}

TEST_F(ScoresCommand, DamagedFileIsReportedAndNeverChanged) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Each message names the first rule the bytes break. 600 bytes are two records and 84 bytes
  // over, -3 is read back as a signed 16-bit score, and 7 below 5 breaks the falling order.
  const Case cases[] = {
      {"empty", "", "it is empty"},
      {"short", fourGames().substr(0, 600), "600 bytes is not a whole number of 258-byte records"},
      {"negative score", record(5, "A") + record(-3, "B"), "place 2 holds the score -3"},
      {"out of order", record(5, "A") + record(7, "B"), "place 2 scores above place 1"},
      {"score without a name", record(5, ""), "place 1 has a score and no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("SCORES.DAT", c.bytes);
    // Reading and changing must both refuse the file, and a refused reader prints nothing at all
    // on its normal output.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--format=text"}, {"--format=json"}, {"--reset"}, {"--remove=1"}}) {
      ScoresRun result = runScores(args);
      EXPECT_EQ(result.exitCode, 1) << args[0];
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err.find("SCORES.DAT is damaged (" + std::string(c.message) + ")"), std::string::npos)
          << result.err;
    }
    EXPECT_EQ(readFile("SCORES.DAT"), c.bytes);
    // The check comes before any backup is made, so a refused change does not leave a copy of the
    // damaged table behind.
    EXPECT_FALSE(std::filesystem::exists("SCORES.DAT.bak"));
  }
}

TEST_F(ScoresCommand, MissingFileAndWrongCommandLines) {
  ScoresRun missing = runScores({"--format=text"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("SCORES.DAT: No such file or directory"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("SCORES.DAT"));  // the door creates the table, not this

  // SCORES.DAT does not exist here, which alone gives exit code 1. The 2 shows that the arguments
  // are judged before the file is opened.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--format=html"}, {"--remove=11"},
                                               {"--remove=0"}, {"--reset", "--remove=1"}, {"A", "B"}, {"--reset=now"}}) {
    ScoresRun wrong = runScores(args);
    EXPECT_EQ(wrong.exitCode, 2) << args[0];
    EXPECT_NE(wrong.err.find("--help"), std::string::npos);
  }
  EXPECT_EQ(runScores({"--help"}).exitCode, 0);
}

// The door replaces the table under its lock; a bulletin asked for
// meanwhile waits for it and shows the new table.
TEST_F(ScoresCommand, ReadsUnderTheDoorsLock) {
  writeFile("SCORES.DAT", fourGames());
  RecordFile door;
  recordOpen(door, "SCORES.DAT", 258);
  // The lock is taken before the reader thread starts, so the reader cannot get in first and print
  // the old table.
  recordLock(door);
  ASSERT_EQ(ioResult(), 0);
  ScoresRun bulletin;
  std::thread reader([&] { bulletin = runScores({"--format=json"}); });
  // The new leader and the first nine old records make up exactly the ten records handed to
  // recordReplace; the last empty one drops out.
  std::string table = record(20, "NEW LEADER") + fourGames().substr(0, 9 * 258);
  recordReplace(door, table.data(), 10);
  // The door must close before the join below, or the join would wait for a reader that is itself
  // waiting for the lock.
  recordClose(door);
  ASSERT_EQ(ioResult(), 0);
  // The reader writes bulletin through a reference, so it may be read only after the join.
  reader.join();
  ASSERT_EQ(bulletin.exitCode, 0) << bulletin.err;
  EXPECT_EQ(nlohmann::json::parse(bulletin.out)[0]["name"], "NEW LEADER");
}
