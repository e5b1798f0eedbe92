// A line named on the command line takes a call that the drop file gives no
// port 1-4 for.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "door/door_run.h"
#include "host/lines/line_choice.h"
#include "host/options.h"

namespace {

using NamedLines = std::vector<std::pair<int, std::string>>;  // port, --comN value

// Returns the setup step that a run takes beside its scenario. The list is captured by value,
// because the callers pass temporaries that may be gone by the time the step runs. The port number
// is used directly as the index, so {1, "stdio"} fills hostOptions.com[1].
std::function<void()> nameLines(const NamedLines& lines) {
  return [lines] {
    for (const auto& [port, value] : lines) {
      std::string error;
      // ASSERT_TRUE leaves only this lambda, so after a value that does not parse the later ports
      // stay unset while the run itself goes on.
      ASSERT_TRUE(parseLineChoice(value, hostOptions.com[port], error)) << error;
    }
  };
}

std::string dorinfoOnCom0(const std::string& speed) {
  return dosLines({"Night Owl BBS", "Pat", "Sysop", "COM0", speed + " BAUD,N,8,1", "0", "ANN", "LEE", "Springfield",
                   "1", "10", "60"});
}

std::string door32Sys(const std::string& commType, const std::string& speed) {
  return dosLines({commType, "0", speed, "Talisman", "1", "Ann Lee", "Ann", "10", "60", "1", "1"});
}

// Each row pairs a drop file with the named lines and gives the port, speed and note that must
// come out. The rows fix the order in which a taken call finds its speed: the drop file's own
// (57600), else the locked speed (19200 when the file says 0), else 38400. Without a named line
// port 0 stays local at speed 0, while port 10 stays as it is.
TEST(NamedLine, TakesACallTheDropFileGivesNoPortFor) {
  struct Case {
    const char* what;
    std::string bbsType, fileName, content, lockedSpeed;
    NamedLines named;
    std::string comPort, baudRate, note;
  } cases[] = {
      {"DOOR.SYS COM0 at the speed of line 2", "GAP", "DOOR.SYS", annLeeDoorSys("COM0:", "57600"), "0",
       {{1, "stdio"}}, "1", "57600", "Port 0 in the drop file: remote call on --com1=stdio at 57600 bps"},
      {"DOOR.SYS COM0 without a speed takes the locked speed", "GAP", "DOOR.SYS", annLeeDoorSys("COM0:", "0"),
       "19200", {{1, "fd:5"}}, "1", "19200",
       "Port 0 in the drop file: remote call on --com1=fd:5 at 19200 bps"},
      {"DOOR.SYS COM0 with no speed anywhere", "GAP", "DOOR.SYS", annLeeDoorSys("COM0:", ""), "0",
       {{2, "listen:2323"}}, "2", "38400",
       "Port 0 in the drop file: remote call on --com2=listen:2323 at 38400 bps"},
      {"DOOR.SYS COM0 without a named line stays local", "GAP", "DOOR.SYS", annLeeDoorSys("COM0:", "57600"), "0",
       {}, "0", "0", ""},
      {"DOOR.SYS COM10, as Maximus writes it, with a named line", "GAP", "DOOR.SYS",
       annLeeDoorSys("COM10:", "38400"), "0", {{1, "stdio"}}, "1", "38400",
       "Port 10 in the drop file: remote call on --com1=stdio at 38400 bps"},
      {"DOOR.SYS COM10 without a named line: remote, the port stays closed", "GAP", "DOOR.SYS",
       annLeeDoorSys("COM10:", "38400"), "0", {}, "10", "38400", ""},
      {"a port 1-4 in the drop file stands", "GAP", "DOOR.SYS", annLeeDoorSys("COM2:", "9600"), "0",
       {{1, "stdio"}}, "2", "9600", ""},
      {"DORINFO1.DEF COM0", "RBBS", "DORINFO1.DEF", dorinfoOnCom0("2400"), "0", {{2, "stdio"}}, "2", "2400",
       "Port 0 in the drop file: remote call on --com2=stdio at 2400 bps"},
      {"DOOR32.SYS comm type 0", "DOOR32", "DOOR32.SYS", door32Sys("0", "115200"), "0", {{1, "stdio"}}, "1",
       "115200", "Port 0 in the drop file: remote call on --com1=stdio at 115200 bps"},
      {"port 5 and two named lines: the lowest port", "SF", "SFDOORS.DAT",
       dosLines({"1", "Ann Lee", "", "", "9600", "5", "60"}), "0", {{4, "stdio"}, {3, "fd:7"}}, "3", "9600",
       "Port 5 in the drop file: remote call on --com3=fd:7 at 9600 bps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario scenario = dropFileScenario(c.bbsType, c.fileName, c.content);
    // This replaces the whole config text, so the BBS type has to be given again beside the locked
    // speed.
    scenario.files["door.cfg"] = DoorConfig{.bbsType = c.bbsType, .lockedSpeed = c.lockedSpeed}.text();
    DoorRun run = runReadConfig(scenario, nameLines(c.named));
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.field("comPort"), c.comPort);
    EXPECT_EQ(run.field("baudRate"), c.baudRate);
    // A case without a note expects an empty row, without the mark either.
    EXPECT_EQ(rowText(run.result.screen, 1), c.note.empty() ? "" : kMark + c.note);
    // The note is information and not an error, so it comes without the beeps of a failed read.
    EXPECT_EQ(run.field("beeps"), "0");
  }
}

// Goes one step past reading the config: the port must really be open at the drop file's speed,
// and colored text must reach the caller's side of it.
TEST(NamedLine, TheTakenCallOpensThePortAndTalksToTheCaller) {
  Scenario scenario = dropFileScenario("GAP", "DOOR.SYS", annLeeDoorSys("COM0:", "57600"));
  DoorRun run = runDoorInit(scenario, nameLines({{1, "stdio"}}));
  EXPECT_EQ(run.field("portOpen"), "1");
  EXPECT_EQ(run.field("portSpeed"), "57600");
  EXPECT_NE(run.result.sentToCaller.find("\x1b[0;1;32;40m"), std::string::npos) << "the farewell went to the line";
}

// There is no drop file here; /L asks for a local logon and the name is typed in. A named line
// must not turn that into a remote call.
TEST(NamedLine, ALocalLogonStaysLocal) {
  Scenario scenario;
  scenario.args = {"door.cfg", "/L"};
  scenario.files["door.cfg"] = DoorConfig{}.text();
  scenario.keys = {{0, "Ann\r"}};
  DoorRun run = runReadConfig(scenario, nameLines({{1, "stdio"}}));
  EXPECT_EQ(run.field("comPort"), "0");
  EXPECT_EQ(run.field("baudRate"), "0");
}

}  // namespace
