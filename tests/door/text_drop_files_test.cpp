/*
 * Runs the config reader over seven text drop file formats and checks the call it makes of each.
 * One builder per format returns valid lines; changed and firstLines work on a copy of them, so a
 * case states only what differs. The lines are joined with CR LF or LF, placed in a scenario's
 * drop directory and read in a door run. Fields of the resulting record are then compared, and a
 * failed read shows as two beeps and a message on screen row 1.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "door/door_run.h"
#include "host/dos/files.h"

namespace {
using Lines = std::vector<std::string>;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The BBS type goes into door.cfg and selects the reader. The file name may be in another case
// than the one the messages show, as dorinfo1.def is reported as DORINFO1.DEF. The lines are held
// without their line ends.
struct Format {
  std::string bbsType;
  std::string fileName;  // as the BBS wrote it
  Lines lines;
};

// The fields not set here come from the defaults of DoorSys, among them the name John Smith and
// security level 110 that the tests expect.
Format doorSys() { return {"GAP", "DOOR.SYS", DoorSys{.comPort = "COM2:", .baudRate = "19200", .node = "3"}.lines()}; }

// First and last name are on lines of their own, 7 and 8, and the reader joins them with a blank.
// The format gives no phone or node, so those fields keep their starting values.
Format dorinfo() {
  return {"RBBS", "dorinfo1.def",
          {"NIGHT OWL BBS", "PAT", "SYSOP", "COM1", "9600 BAUD,N,8,1", "0", "MARY", "JONES",
           "Salem, OR", "1", "50", "30"}};
}

Format callinfo() {
  Lines lines(35, "x");
  lines[0] = "JANE DOE";
  // This is a code and not a speed: 3 stands for 9600.
  lines[1] = "3";
  lines[2] = "Austin, TX";
  lines[3] = "20";
  lines[4] = "90";
  lines[5] = "COLOR";
  lines[16] = "512-555-0100";
  lines[28] = "COM3";
  lines[32] = "MNP/V42";
  lines[34] = "2";
  return {"WC", "Callinfo.Bbs", lines};
}

Format sfdoors() {
  Lines lines(24, "x");
  lines[0] = "1";
  lines[1] = "BOB BROWN";
  lines[4] = "14400";
  lines[5] = "2";
  lines[6] = "75";
  lines[9] = "TRUE";
  lines[10] = "100";
  lines[20] = "TRUE";
  lines[23] = "4";
  return {"SF", "SFDOORS.DAT", lines};
}

Format chainTxt() {
  Lines lines(21, "x");
  lines[1] = "Cool Cat";
  lines[2] = "CAROL KING";
  lines[10] = "200";
  lines[13] = "1";
  // The time left is in seconds: 3600 / 60 gives 60 minutes.
  lines[15] = "3600";
  lines[19] = "2400";
  lines[20] = "1";
  return {"WWIV", "chain.txt", lines};
}

Format tribbs() {
  Lines lines(19, "x");
  lines[1] = "DAVE SMITH";
  lines[3] = "30";
  lines[5] = "Y";
  lines[6] = "55";
  lines[10] = "2";
  lines[11] = "4";
  lines[12] = "57600";
  lines[15] = "Y";
  lines[18] = "Dave";
  return {"TRIBBS", "TRIBBS.SYS", lines};
}

// Line number (from 1) and its new text.
Format door32() {
  // Comm type 0 on the first line makes the call local, with port and speed 0.
  return {"DOOR32", "DOOR32.SYS", {"0", "0", "0", "Night Owl BBS", "17", "Jane Doe", "Jay", "90", "45", "1", "3"}};
}

// Lines are counted from 1, as in the format descriptions, so {15, "Sysop"} replaces lines[14].
// The line must exist already, as nothing is added. The format is taken by value and the caller's
// copy stays as it was.
Format changed(Format format, const std::vector<std::pair<int, std::string>>& changes) {
  for (const auto& [line, text] : changes) format.lines[line - 1] = text;
  return format;
}

// Cuts the file short after count lines; a count above the present number would add empty lines
// instead.
Format firstLines(Format format, size_t count) {
  format.lines.resize(count);
  return format;
}

// The line end follows the last line too, so the file does not stop in the middle of a line.
std::string joined(const Lines& lines, const std::string& lineEnd) {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

// Reads the format with the line ends that dosLines gives; tests that need others join the lines
// themselves.
DoorRun read(const Format& format) {
  return runReadConfig(dropFileScenario(format.bbsType, format.fileName, dosLines(format.lines)));
}

// Fields that are not listed go unchecked. The beep count is needed beside the exit code, because
// a drop file that fails to read still ends the run with 0.
void expectFields(const DoorRun& run, const Fields& expected) {
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.field("beeps"), "0") << rowText(run.result.screen, 1);
  for (const auto& [name, value] : expected) EXPECT_EQ(run.field(name), value) << name;
}

}  // namespace

// Where a format has no line for a field, the starting value is expected: an empty phone or
// location, node 1, errorCorrecting 0.
TEST(DropFiles, EachFormatFillsItsFields) {
  struct Case {
    Format format;
    Fields fields;
  } cases[] = {
      {doorSys(),
       {{"comPort", "2"}, {"baudRate", "19200"}, {"node", "3"}, {"userName", "John Smith"},
        {"location", "Springfield, IL"}, {"phone", "217-555-0101"}, {"securityLevel", "110"},
        {"minutesAllowed", "45"}, {"ansi", "1"}, {"alias", "Johnny"}, {"errorCorrecting", "1"},
        {"dropPath", "NODE1\\"}}},
      {dorinfo(),
       {{"comPort", "1"}, {"baudRate", "9600"}, {"userName", "MARY JONES"}, {"alias", "MARY JONES"},
        {"location", "Salem, OR"}, {"ansi", "1"}, {"securityLevel", "50"}, {"minutesAllowed", "30"},
        {"phone", ""}, {"node", "1"}, {"errorCorrecting", "0"}}},
      {callinfo(),
       {{"userName", "JANE DOE"}, {"alias", "JANE DOE"}, {"baudRate", "9600"}, {"location", "Austin, TX"},
        {"securityLevel", "20"}, {"minutesAllowed", "90"}, {"ansi", "1"}, {"phone", "512-555-0100"},
        {"comPort", "3"}, {"errorCorrecting", "1"}, {"node", "2"}}},
      {sfdoors(),
       {{"userName", "BOB BROWN"}, {"alias", "BOB BROWN"}, {"baudRate", "14400"}, {"comPort", "2"},
        {"minutesAllowed", "75"}, {"ansi", "1"}, {"securityLevel", "100"}, {"errorCorrecting", "1"},
        {"node", "4"}, {"location", ""}, {"phone", ""}}},
      {chainTxt(),
       {{"alias", "Cool Cat"}, {"userName", "CAROL KING"}, {"securityLevel", "200"}, {"ansi", "1"},
        {"minutesAllowed", "60"}, {"baudRate", "2400"}, {"comPort", "1"}, {"node", "1"},
        {"location", ""}, {"phone", ""}, {"errorCorrecting", "0"}}},
      {tribbs(),
       {{"userName", "DAVE SMITH"}, {"securityLevel", "30"}, {"ansi", "1"}, {"minutesAllowed", "55"},
        {"node", "2"}, {"comPort", "4"}, {"baudRate", "57600"}, {"errorCorrecting", "1"},
        {"alias", "Dave"}, {"location", ""}, {"phone", ""}}},
      {door32(),
       {{"comPort", "0"}, {"baudRate", "0"}, {"userName", "Jane Doe"}, {"alias", "Jay"}, {"securityLevel", "90"},
        {"minutesAllowed", "45"}, {"ansi", "1"}, {"node", "3"}}},
  };
  // BBSes on Unix end their lines with LF alone.
  for (const char* lineEnd : {"\r\n", "\n"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.format.fileName + (lineEnd[0] == '\n' ? " with LF" : " with CR LF"));
      expectFields(runReadConfig(dropFileScenario(c.format.bbsType, c.format.fileName, joined(c.format.lines, lineEnd))),
                   c.fields);
    }
  }
}

// Flags count only in their exact case, so y, true, gr and Color all read as off. A file that ends
// early is no error: the fields past its end become empty or 0. An empty number line is skipped,
// so in DORINFO1.DEF the 30 meant for the minutes becomes the security level and nothing is left
// for the minutes.
TEST(DropFiles, LineEdgeCases) {
  // Security level 65646 keeps its low 16 bits, 65646 - 65536 = 110. Seconds are divided before
  // they are narrowed: 69536 / 60 gives 1158, where narrowing first would leave 4000 seconds and
  // 66 minutes. The division drops the fraction toward zero, so -119 seconds give -1.
  struct Case {
    const char* what;
    Format format;
    Fields fields;
  } cases[] = {
      {"DOOR.SYS COM0: local, line 2 not read", changed(doorSys(), {{1, "COM0:"}, {2, "fast"}}),
       {{"comPort", "0"}, {"baudRate", "0"}, {"node", "3"}}},
      {"DOOR.SYS COM5 keeps its speed", changed(doorSys(), {{1, "COM5:"}}),
       {{"comPort", "5"}, {"baudRate", "19200"}}},
      {"DOOR.SYS gr in lower case", changed(doorSys(), {{20, "gr"}}), {{"ansi", "0"}}},
      {"DOOR.SYS NG", changed(doorSys(), {{20, "NG"}}), {{"ansi", "0"}}},
      {"DOOR.SYS y in lower case", changed(doorSys(), {{38, "y"}}), {{"errorCorrecting", "0"}}},
      {"DOOR.SYS low 16 bits", changed(doorSys(), {{15, "65646"}, {19, "-1"}}),
       {{"securityLevel", "110"}, {"minutesAllowed", "-1"}}},
      {"DOOR.SYS ends after line 12",
       firstLines(doorSys(), 12),
       {{"userName", "John Smith"}, {"phone", "217-555-0101"}, {"securityLevel", "0"},
        {"minutesAllowed", "0"}, {"ansi", "0"}, {"alias", ""}, {"errorCorrecting", "0"}}},
      {"DORINFO1.DEF empty last name", changed(dorinfo(), {{8, ""}}), {{"userName", "MARY "}}},
      {"DORINFO1.DEF empty number line takes the next",
       changed(dorinfo(), {{11, ""}}), {{"securityLevel", "30"}, {"minutesAllowed", "0"}}},
      {"DORINFO1.DEF short port line", changed(dorinfo(), {{4, "COM"}}), {{"comPort", "0"}}},
      {"CALLINFO.BBS speed code 7", changed(callinfo(), {{2, "7"}}), {{"baudRate", "0"}}},
      {"CALLINFO.BBS empty speed code", changed(callinfo(), {{2, ""}}), {{"baudRate", "2400"}}},
      {"CALLINFO.BBS speed code 5", changed(callinfo(), {{2, "5"}}), {{"baudRate", "0"}}},
      {"CALLINFO.BBS normal connection", changed(callinfo(), {{33, "Normal Connection"}}),
       {{"errorCorrecting", "0"}}},
      {"CALLINFO.BBS Color in mixed case", changed(callinfo(), {{6, "Color"}}), {{"ansi", "0"}}},
      {"SFDOORS.DAT flags in lower case", changed(sfdoors(), {{10, "true"}, {21, "true"}}),
       {{"ansi", "0"}, {"errorCorrecting", "0"}}},
      {"CHAIN.TXT 119 seconds", changed(chainTxt(), {{16, "119"}}), {{"minutesAllowed", "1"}}},
      {"CHAIN.TXT 59 seconds", changed(chainTxt(), {{16, "59"}}), {{"minutesAllowed", "0"}}},
      {"CHAIN.TXT negative seconds", changed(chainTxt(), {{16, "-119"}}), {{"minutesAllowed", "-1"}}},
      {"CHAIN.TXT seconds past 16 bits", changed(chainTxt(), {{16, "69536"}}),
       {{"minutesAllowed", "1158"}}},
      {"CHAIN.TXT seconds with a fraction", changed(chainTxt(), {{16, "  3659.99"}}),
       {{"minutesAllowed", "60"}}},
      {"TRIBBS.SYS flags in lower case", changed(tribbs(), {{6, "y"}, {16, "y"}}),
       {{"ansi", "0"}, {"errorCorrecting", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectFields(read(c.format), c.fields);
  }
}

// Each format fails in two ways, with the file absent and with a word where a number belongs. The
// wording differs between readers, even in the final exclamation mark, so both messages are
// spelled out per case.
TEST(DropFiles, NotFoundAndReadMessages) {
  struct Case {
    Format badNumber;  // a word in a number line
    std::string notFound, readFailed;
    // The text readers store each field as they go, so what stood before the bad line is kept,
    // unlike with PCBoard's files.
    Fields keptBeforeTheFailure;
  } cases[] = {
      {changed(doorSys(), {{15, "Sysop"}}), "ERROR: NODE1\\DOOR.SYS not found!",
       "ERROR: Could not read from file: NODE1\\DOOR.SYS", {{"userName", "John Smith"}}},
      {changed(dorinfo(), {{5, "FAST"}}), "ERROR: NODE1\\DORINFO1.DEF not found!",
       "ERROR reading from file: NODE1\\DORINFO1.DEF", {{"comPort", "1"}}},
      {changed(callinfo(), {{4, "Sysop"}}), "ERROR: NODE1\\CALLINFO.BBS not found!",
       "ERROR reading from file: NODE1\\CALLINFO.BBS!", {{"location", "Austin, TX"}}},
      {changed(sfdoors(), {{11, "HIGH"}}), "ERROR: NODE1\\SFDOORS.DAT not found!",
       "ERROR reading from file: NODE1\\SFDOORS.DAT!", {{"baudRate", "14400"}}},
      {changed(chainTxt(), {{16, "1h"}}), "ERROR: NODE1\\CHAIN.TXT not found!",
       "ERROR reading from file: NODE1\\CHAIN.TXT!", {{"securityLevel", "200"}}},
      {changed(tribbs(), {{7, "lots"}}), "ERROR: NODE1\\TRIBBS.SYS not found!",
       "ERROR reading from file: NODE1\\TRIBBS.SYS!", {{"userName", "DAVE SMITH"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.badNumber.fileName);
    // Built by hand, since dropFileScenario would supply the very file that has to be absent. The
    // directory is configured as node1 and reported as NODE1.
    Scenario missing;
    missing.args = {"door.cfg"};
    missing.files["door.cfg"] = DoorConfig{.bbsType = c.badNumber.bbsType, .dropDir = "node1"}.text();
    DoorRun notFound = runReadConfig(missing);
    EXPECT_EQ(notFound.result.exitCode, 0);
    EXPECT_EQ(rowText(notFound.result.screen, 1), kMark + c.notFound);
    EXPECT_EQ(notFound.field("beeps"), "2");

    std::string content = dosLines(c.badNumber.lines);
    DoorRun readFailed = runReadConfig(dropFileScenario(c.badNumber.bbsType, c.badNumber.fileName, content));
    EXPECT_EQ(readFailed.result.exitCode, 0);
    EXPECT_EQ(rowText(readFailed.result.screen, 1), kMark + c.readFailed);
    EXPECT_EQ(readFailed.field("beeps"), "2");
    // The config itself was good, and a bad drop file does not change that.
    EXPECT_EQ(readFailed.field("configOk"), "1");
    for (const auto& [name, value] : c.keptBeforeTheFailure) EXPECT_EQ(readFailed.field(name), value);
    // The reader must leave the BBS's file as it found it, also after a failure.
    EXPECT_EQ(readFailed.result.readFile("NODE1/" + c.badNumber.fileName), content);
  }
}

TEST(DropFiles, OpenMessageWhenTheOpenedNameIsNotAReadableFile) {
  // TRIBBS.SYS is tested as "tribbs.sys" and opened as "TRIBBS.SYS".
  Scenario scenario = dropFileScenario("TRIBBS", "tribbs.sys", dosLines(tribbs().lines));
  // A file below that name makes TRIBBS.SYS a directory. It exists beside the lower-case file
  // because the host tells the names apart, so the test for the file succeeds and the open fails.
  scenario.files["NODE1/TRIBBS.SYS/readme"] = "a directory";
  DoorRun run = runReadConfig(scenario);
  EXPECT_EQ(rowText(run.result.screen, 1), kMark + "ERROR opening file:  NODE1\\TRIBBS.SYS!");
  EXPECT_EQ(run.field("beeps"), "2");
}

// The mode can be changed only once the file is on disk, so the chmod is passed as a step of the
// run. Without write permission the file is reported as missing, and nothing of it is read.
TEST(DropFiles, ReadOnlyDropFileCountsAsNotFound) {
  Format format = doorSys();
  DoorRun run = runReadConfig(dropFileScenario(format.bbsType, format.fileName, dosLines(format.lines)),
                              [] { chmod(hostPath("NODE1\\DOOR.SYS").c_str(), 0444); });
  EXPECT_EQ(rowText(run.result.screen, 1), kMark + "ERROR: NODE1\\DOOR.SYS not found!");
  EXPECT_EQ(run.field("userName"), "");
}

// A time limit past what the record's 16-bit minutes hold is held at the
// largest value, in every reader that reads one; it used to keep the low
// 16 bits, so that 32768 minutes ended the call at once.
TEST(DropFiles, TimeLimitsAreHeldAtTheLargestMinutes) {
  struct Reader {
    Format format;
    // The line with the time limit, counted from 1 as changed() expects.
    int line;
    bool seconds;  // CHAIN.TXT gives the seconds left
  } readers[] = {{doorSys(), 19, false}, {dorinfo(), 12, false}, {callinfo(), 5, false},
                 {sfdoors(), 7, false},  {tribbs(), 7, false},   {door32(), 9, false},
                 {chainTxt(), 16, true}};
  // The seconds are chosen around the same edges as the minutes. 1966079 / 60 is still 32767, one
  // second more gives 32768 and is held at 32767, and -1966140 / 60 = -32769 is held at -32768.
  // The last pair, 600 and 36000, shows that an ordinary limit passes unchanged.
  const struct {
    const char* minutes;
    const char* seconds;
    const char* expected;
  } limits[] = {{"32767", "1966079", "32767"},  {"32768", "1966080", "32767"},
                {"100000", "2147483647", "32767"}, {"-32768", "-1966080", "-32768"},
                {"-32769", "-1966140", "-32768"},  {"600", "36000", "600"}};
  for (const Reader& reader : readers) {
    for (const auto& limit : limits) {
      const char* text = reader.seconds ? limit.seconds : limit.minutes;
      SCOPED_TRACE(reader.format.fileName + " " + text);
      // Only the time line differs from the valid format, so a wrong result points at the limit
      // alone.
      expectFields(read(changed(reader.format, {{reader.line, text}})), {{"minutesAllowed", limit.expected}});
    }
  }
}

// The drop files of three BBS families as they write them today.
TEST(DropFiles, WrittenByTodaysBbses) {
  // WWIV 5.9's CHAIN.TXT: LF line ends, the seconds left as a real number
  // and a CR after the speed.
  Lines wwiv = {"1",           "NIGHTHAWK",   "Pat Example", "",           "42",
                "M",           "0",           "01/02/25",    "80",         "25",
                "100",         "0",           "0",           "1",          "1",
                "   15286.00", "/home/wwiv/gfiles/", "/home/wwiv/data/", "20250102.log",
                "38400\r",     "1",           "Night Owl BBS", "Pat Sysop", "45000",
                "120",         "0",           "0",           "0",          "0",
                "8N1",         "38400",       "1"};
  // Synchronet 3.22's DOOR.SYS: 52 lines with CR LF.
  Lines synchronet = {
      "COM1:", "38400", "8", "2", "38400", "Y", "N", "Y", "Y", "Kim Example", "Portland, OR",
      "503-555-0142", "503-555-0142", "", "60", "12", "01/02/25", "5400", "90", "GR", "24", "Y",
      "1,2,3", "1", "12/31/99", "7", "Z", "0", "0", "0", "0", "06/15/80", "/sbbs/node2/", "/sbbs/text/",
      "Pat Sysop", "Kimmy", "00:00", "Y", "Y", "Y", "7", "0", "01/02/25", "12:30", "12:00", "0", "0", "0", "0",
      "", "0", "0"};
  // Fields are found by line number, so a line lost or added in the sample would shift those after
  // it. The check stops the test before such a sample is used.
  ASSERT_EQ(synchronet.size(), 52u);
  // Maximus NG 4.0's DOOR.SYS: LF line ends, and COM10: for its telnet node.
  Lines maximus = synchronet;
  // Port 10 and its speed must both survive the read, although it lies outside ports 1-4.
  maximus[0] = "COM10:";
  maximus[9] = "Lee Example";
  struct Case {
    Format format;
    // The content is kept apart from the format because the line ends differ per BBS. In the WWIV
    // sample the speed line carries its own CR, so it alone ends in CR LF. Its 15286.00 seconds
    // give 254 minutes.
    std::string content;
    Fields fields;
  } cases[] = {
      {{"WWIV", "chain.txt", wwiv}, joined(wwiv, "\n"),
       {{"alias", "NIGHTHAWK"}, {"userName", "Pat Example"}, {"securityLevel", "100"}, {"ansi", "1"},
        {"minutesAllowed", "254"}, {"baudRate", "38400"}, {"comPort", "1"}}},
      {{"GAP", "DOOR.SYS", synchronet}, joined(synchronet, "\r\n"),
       {{"comPort", "1"}, {"baudRate", "38400"}, {"node", "2"}, {"userName", "Kim Example"},
        {"location", "Portland, OR"}, {"phone", "503-555-0142"}, {"securityLevel", "60"},
        {"minutesAllowed", "90"}, {"ansi", "1"}, {"alias", "Kimmy"}, {"errorCorrecting", "1"}}},
      {{"GAP", "DOOR.SYS", maximus}, joined(maximus, "\n"),
       {{"comPort", "10"}, {"baudRate", "38400"}, {"node", "2"}, {"userName", "Lee Example"}, {"ansi", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format.fileName);
    expectFields(runReadConfig(dropFileScenario(c.format.bbsType, c.format.fileName, c.content)), c.fields);
  }
}
