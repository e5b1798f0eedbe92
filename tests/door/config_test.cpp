/*
 * Feeds the start-up small configurations, arguments and keystrokes in the virtual PC and checks
 * the record and the screen it leaves. A test fills a Scenario, hands it to runReadConfig when a
 * message must still be on row 1, or to runDoorInit when the port, clock or status rows matter,
 * and then reads DoorRun's fields and screen. The farewell is made of coloured blanks, so the
 * helpers recognise it by its attributes and by at least 2000 ms of virtual time.
 */
#include <gtest/gtest.h>

#include "door/door_run.h"
#include "host/options.h"

namespace {
// A DOOR.SYS on COM0 (a local call on the BBS) for runs that get past the
// configuration.
std::string localDoorSys() { return annLeeDoorSys("COM0:", ""); }

// Row 2 must hold 11 cells in 0x0A and row 3 must hold 54 in 0x0E, right below a message that
// takes one row. The end time shows that the farewell's pause ran too.
void expectShortFarewellAfterMessage(const ScenarioResult& result) {
  // The message is on row 1; the farewell's blank runs follow in their colours.
  for (int x = 1; x <= 11; ++x) EXPECT_EQ(result.screen.attr(x, 2), 0x0A) << x;
  // Column 12 has to leave the first run's colour, so a run longer than 11 cells fails here.
  EXPECT_NE(result.screen.attr(12, 2), 0x0A);
  for (int x = 1; x <= 54; ++x) EXPECT_EQ(result.screen.attr(x, 3), 0x0E) << x;
  EXPECT_GE(result.endMs, 2000);
}

// The configuration was good, so the farewell has its long form.
void expectLongFarewellOnRow(const ScenarioResult& result, int row) {
  // Both ends of a run are inclusive columns: {12, 13, 0x09} covers two cells. The run in 0x8C has
  // the blink bit (0x80) set on light red.
  const struct {
    int from, to;
    uint8_t attr;
  } runs[] = {{1, 11, 0x0A}, {12, 13, 0x09}, {14, 25, 0x8C}, {26, 41, 0x0A}};
  for (const auto& run : runs)
    for (int x = run.from; x <= run.to; ++x) EXPECT_EQ(result.screen.attr(x, row), run.attr) << x;
  for (int x = 1; x <= 54; ++x) EXPECT_EQ(result.screen.attr(x, row + 1), 0x0E) << x;
  EXPECT_GE(result.endMs, 2000);
}

// The search resumes one character after a match, so overlapping occurrences count separately.
// Text that wraps from one row to the next is not found.
int countOnScreen(const Screen& screen, const std::string& text) {
  int count = 0;
  for (int y = 1; y <= 25; ++y) {
    std::string row = screen.row(y);
    for (size_t at = row.find(text); at != std::string::npos; at = row.find(text, at + 1)) ++count;
  }
  return count;
}

// ASSERT leaves only this helper, so the first wrong cell stops the scan instead of reporting up
// to 160 cells, and the calling test goes on with its next check.
void expectStatusRowsBlank(const ScenarioResult& result) {
  for (int y = 24; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(result.screen.ch(x, y), ' ') << x << "," << y;
      ASSERT_EQ(result.screen.attr(x, y), 0x07) << x << "," << y;
    }
}
}  // namespace

// A start-up that fails on its configuration still exits with code 0; what marks the failure is
// the message, two beeps and configOk at 0. The type is compared with its blanks kept, so "GAP "
// is invalid, and it is shown in capitals, while a file name keeps the letters of the command
// line.
TEST(ConfigErrors, ShowTheirMessageAndEndWithTheShortFarewell) {
  struct Case {
    std::vector<std::string> args;
    std::string config;
    std::string message;
  } cases[] = {
      {{}, "", kMark + "ERROR: Config file name not specified on command line!"},
      {{"Missing.Cfg"}, "", kMark + "ERROR: Unable to open file 'Missing.Cfg'!"},
      {{"door.cfg"}, DoorConfig{.bbsName = "BBS", .sysopName = "Sysop", .lockedSpeed = "fast"}.text(),
       kMark + "Error in configuration file 'door.cfg'!"},
      {{"door.cfg"}, DoorConfig{.bbsType = "GAP "}.text(),
       kMark + "Error in configuration--invalid BBS type 'GAP '!"},
      {{"door.cfg"}, DoorConfig{.bbsType = "Spitfire"}.text(),
       kMark + "Error in configuration--invalid BBS type 'SPITFIRE'!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Scenario scenario;
    scenario.args = c.args;
    // An empty config creates no file. The first two cases depend on that: one has no argument at
    // all, the other names a file that must not exist.
    if (!c.config.empty()) scenario.files["door.cfg"] = c.config;
    DoorRun run = runReadConfig(scenario);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(rowText(run.result.screen, 1), c.message);
    EXPECT_EQ(run.field("beeps"), "2");
    EXPECT_EQ(run.field("configOk"), "0");
    expectShortFarewellAfterMessage(run.result);
    expectStatusRowsBlank(run.result);
  }
}

// doorInit stops inside its configuration step here, so the message has to survive on row 1 and
// nothing may have gone out to the caller.
TEST(ConfigErrors, DoorInitEndsTheSameWayWithTheCursorInTheStatusRows) {
  Scenario scenario;
  scenario.args = {"door.cfg"};
  scenario.files["door.cfg"] = DoorConfig{.bbsType = "NOPE"}.text();
  DoorRun run = runDoorInit(scenario);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(rowText(run.result.screen, 1), kMark + "Error in configuration--invalid BBS type 'NOPE'!");
  expectShortFarewellAfterMessage(run.result);
  expectStatusRowsBlank(run.result);
  EXPECT_EQ(run.result.cursorY, 24);
  EXPECT_TRUE(run.result.sentToCaller.empty());
}

// The type is written "gap" here and must still select the reader that looks for DOOR.SYS.
TEST(Config, FillsTheBbsFieldsAndPicksTheReaderInAnyCase) {
  Scenario scenario;
  scenario.args = {"door.cfg"};
  scenario.files["door.cfg"] = DoorConfig{.bbsType = "gap"}.text();
  scenario.files["NODE1/DOOR.SYS"] = localDoorSys();
  DoorRun run = runReadConfig(scenario);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.field("userName"), "Ann Lee");
  EXPECT_EQ(run.field("bbsName"), "Night Owl BBS");
  EXPECT_EQ(run.field("sysopName"), "Pat Sysop");
  EXPECT_EQ(run.field("lockedBaud"), "0");
  EXPECT_EQ(run.field("configOk"), "1");
  EXPECT_EQ(run.field("beeps"), "0");
}

TEST(Config, FourLinesReadTheLockedSpeedAsZero) {
  Scenario scenario;
  scenario.args = {"door.cfg"};
  std::vector<std::string> lines = DoorConfig{.bbsName = "BBS", .sysopName = "Sysop"}.lines();
  lines.pop_back();  // no locked-speed line
  scenario.files["door.cfg"] = dosLines(lines);
  // The lower-case file name is found as well, so the lookup does not depend on the case of the
  // name on disk.
  scenario.files["NODE1/door.sys"] = localDoorSys();
  DoorRun run = runReadConfig(scenario);
  EXPECT_EQ(run.field("lockedBaud"), "0");
  EXPECT_EQ(run.field("userName"), "Ann Lee");
  EXPECT_EQ(run.field("beeps"), "0");
}

TEST(Config, DropPathAlwaysEndsWithABackslash) {
  struct Case {
    std::string line2, dropPath, shownPath;
  } cases[] = {
      {"c:\\bbs\\node1", "c:\\bbs\\node1\\", "C:\\BBS\\NODE1\\"},
      {"c:\\bbs\\node1\\", "c:\\bbs\\node1\\", "C:\\BBS\\NODE1\\"},
      {"", "\\", "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line2);
    Scenario scenario;
    scenario.args = {"door.cfg"};
    scenario.files["door.cfg"] = DoorConfig{.dropDir = c.line2}.text();
    DoorRun run = runReadConfig(scenario);
    EXPECT_EQ(run.field("dropPath"), c.dropPath);
    EXPECT_EQ(rowText(run.result.screen, 1), kMark + "ERROR: " + c.shownPath + "DOOR.SYS not found!");
  }
}

// One configuration for every node: --drop-dir stands in for line 2, and
// the messages name the directory it gave, a host path with "/".
TEST(Config, DropDirOptionStandsInForLineTwo) {
  Scenario scenario;
  scenario.args = {"door.cfg"};
  scenario.files["door.cfg"] = DoorConfig{.dropDir = "NODE1"}.text();
  scenario.files["nodes/5/door.sys"] = localDoorSys();
  DoorRun found = runReadConfig(scenario, [] { hostOptions.dropDir = "nodes/5"; });
  EXPECT_EQ(found.field("dropPath"), "nodes/5/");
  EXPECT_EQ(found.field("userName"), "Ann Lee");
  EXPECT_EQ(found.field("beeps"), "0");

  DoorRun missing = runReadConfig(scenario, [] { hostOptions.dropDir = "nodes/6"; });
  EXPECT_EQ(rowText(missing.result.screen, 1), kMark + "ERROR: NODES/6/DOOR.SYS not found!");
}

TEST(LocalLogon, PromptRepeatsOnAnEmptyNameAndNoDropFileIsRead) {
  Scenario scenario;
  scenario.args = {"door.cfg", "/l"};
  // An unknown BBS type is not looked at on a local logon.
  scenario.files["door.cfg"] = DoorConfig{.bbsType = "UNKNOWN", .lockedSpeed = "38400"}.text();
  // The first Enter gives an empty name at 100 ms and brings the second prompt, which the name at
  // 200 ms answers.
  scenario.keys = {{100, "\r"}, {200, "Mary Ann Lee\r"}};
  DoorRun run = runReadConfig(scenario);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(rowText(run.result.screen, 1), kMark + "Local Logon");
  EXPECT_EQ(countOnScreen(run.result.screen, kMark + "Please enter your name: "), 2);
  EXPECT_FALSE(run.result.screen.contains("locked"));
  EXPECT_EQ(run.field("userName"), "Mary Ann Lee");
  EXPECT_EQ(run.field("dropPath"), "NODE1");
  EXPECT_EQ(run.field("beeps"), "0");
}

TEST(LocalLogon, LeavesTheCallerFieldsAtTheirStartValues) {
  Scenario scenario;
  scenario.args = {"door.cfg", "/L"};
  scenario.files["door.cfg"] = DoorConfig{.lockedSpeed = "19200"}.text();
  scenario.keys = {{65000, "Mary Ann Lee\r"}};
  // The name arrives 65 seconds after 9:30:15, which is 9:31:20, so a start time taken before the
  // prompt would still read 9:30. The seconds are not compared.
  scenario.hour = 9, scenario.minute = 30, scenario.second = 15;
  DoorRun run = runDoorInit(scenario);
  EXPECT_EQ(run.result.exitCode, 0);
  const std::pair<const char*, const char*> expected[] = {
      {"firstName", "Mary"}, {"ansi", "1"},     {"minutesAllowed", "60"}, {"node", "1"},
      {"securityLevel", "0"}, {"baudRate", "0"}, {"comPort", "0"},         {"location", ""},
      {"phone", ""},          {"alias", ""},     {"lockedBaud", "19200"},  {"irq", "0"},
      {"portOpen", "0"},      {"configOk", "1"},
  };
  // The locked speed is kept from the configuration although no port is opened, while baudRate
  // stays 0.
  for (const auto& [name, value] : expected) EXPECT_EQ(run.field(name), value) << name;
  // The name prompt takes virtual time; the start time is taken after it.
  EXPECT_EQ(run.field("start").substr(0, 5), "9:31:");
  EXPECT_TRUE(run.result.sentToCaller.empty());
}

TEST(LockedSpeed, IsShownAndProgramsThePortButBaudRateKeepsTheCallerSpeed) {
  // 115200 does not fit in 16 bits, so it also checks the width of the speed on its way from the
  // file to the record.
  for (const char* speed : {"19200", "115200"}) {
  SCOPED_TRACE(speed);
  Scenario scenario;
  scenario.args = {"door.cfg"};
  scenario.files["door.cfg"] = DoorConfig{.lockedSpeed = speed}.text();
  // The caller's 2400 differs from both locked speeds, so a mix-up of the two fields shows.
  scenario.files["NODE1/DOOR.SYS"] = DoorSys{.comPort = "COM1:", .baudRate = "2400", .blank = ""}.text();
  DoorRun run = runReadConfig(scenario);
  EXPECT_EQ(rowText(run.result.screen, 1), kMark + "Serial port locked at: " + speed);
  EXPECT_EQ(run.field("baudRate"), "2400");
  EXPECT_EQ(run.field("lockedBaud"), speed);
  EXPECT_EQ(run.field("beeps"), "0");

  // The port's own speed is checked after the whole doorInit. It is worked out from the divisor:
  // 115200 / 6 gives 19200, and a divisor of 1 gives 115200.
  DoorRun init = runDoorInit(scenario);
  EXPECT_EQ(init.field("portSpeed"), speed);
  EXPECT_EQ(init.field("baudRate"), "2400");
  }
}

// A leading blank is accepted and a word counts as 0. The range must be checked on the full
// number: 65541 is 65536 + 5 and would pass as IRQ 5 if it were cut to 16 bits first.
TEST(Irq, SecondArgumentPicksTheIrqOrEndsWithItsMessage) {
  struct Case {
    std::string arg;
    bool error;
    std::string irq;
  } cases[] = {
      {"5", false, "5"}, {" 15", false, "15"}, {"x", false, "0"}, {"0", false, "0"},
      {"16", true, ""},  {"-1", true, ""},     {"65541", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    Scenario scenario;
    scenario.args = {"door.cfg", c.arg};
    scenario.files["door.cfg"] = DoorConfig{}.text();
    scenario.files["NODE1/DOOR.SYS"] = localDoorSys();
    DoorRun run = runDoorInit(scenario);
    EXPECT_EQ(run.result.exitCode, 0);
    if (c.error) {
      EXPECT_EQ(rowText(run.result.screen, 1), kMark + "ERROR: Invalid Nonstandard IRQ!");
      // The message takes row 1, so the farewell starts on row 2. It is the long form because only
      // the argument was wrong, not the configuration.
      expectLongFarewellOnRow(run.result, 2);
    } else {
      EXPECT_EQ(run.field("irq"), c.irq);
    }
  }
}

// A command line from a DOS BBS names the IRQ its card was set to: the
// emulated card raises that one, so the caller's keys arrive (the pause's
// key, then menu key 3) long before the door would give up on the caller.
TEST(Irq, TheEmulatedCardRaisesTheIrqTheCommandLineNames) {
  for (const char* port : {"COM1:", "COM2:"}) {
    for (const char* irq : {"0", "2", "5", "7", "10", "15"}) {
      SCOPED_TRACE(std::string(port) + " IRQ " + irq);
      Scenario scenario = dropFileScenario("GAP", "DOOR.SYS", annLeeDoorSys(port, "38400"));
      // dropFileScenario has already put "door.cfg" in place as argument 1, so the IRQ becomes
      // argument 2.
      scenario.args.push_back(irq);
      scenario.caller = {{1000, " "}, {3000, "3"}};
      const ScenarioResult r = runScenario(scenario);
      EXPECT_EQ(r.exitCode, 0);
      // Without the card's interrupt the keys would not reach the door, and the run would last
      // until a time limit ended it.
      EXPECT_FALSE(r.timedOut);
      EXPECT_LT(r.endMs, 10000);
    }
  }
}
