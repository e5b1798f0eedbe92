/*
 * Runs a start-up step as the entry of a virtual PC scenario and brings its state back to the test
 * as text. Inside the run, reportRecord writes the door record and console state as name=value
 * lines through scenarioReport; after runScenario returns, parseReport turns them into the map
 * that DoorRun::field reads. runReadConfig takes the record in the exit procedure, runDoorInit as
 * soon as doorInit has returned.
 */
#include "door/door_run.h"

#include <sstream>

#include "base/door_info.h"
#include "door/startup.h"
#include "host/pc/console.h"
#include "host/dos/process.h"
#include "host/pc/ports.h"
#include "host/pc/video.h"
#include "serial/com_port.h"

namespace {
// The speed the UART is programmed at, from its divisor latch.
int32_t programmedSpeed() {
  // A closed port gives 0, as does a divisor of 0, which could not be divided by.
  if (!comPort.isOpen) return 0;
  uint8_t lineControl = portIn(comPort.base + 3);
  // Bit 7 of the line control register switches the first two addresses from data and interrupt
  // enable to the divisor's low and high bytes. The old value must go back afterwards, or later
  // port traffic would land in the divisor. Low 6 and high 0 give 115200 / 6 = 19200.
  portOut(comPort.base + 3, lineControl | 0x80);
  int divisor = portIn(comPort.base) | (portIn(comPort.base + 1) << 8);
  portOut(comPort.base + 3, lineControl);
  return divisor ? 115200 / divisor : 0;
}

// The heading has no "=", so parseReport skips it. A value with a line break in it would be cut
// there.
void reportRecord(const char* when) {
  std::ostringstream out;
  const DoorInfo& d = doorInfo;
  out << when << "\n";
  out << "userName=" << d.userName.str() << "\n"
      << "firstName=" << d.firstName.str() << "\n"
      << "location=" << d.location.str() << "\n"
      << "phone=" << d.phone.str() << "\n"
      << "ansi=" << d.ansi << "\n"
      << "securityLevel=" << d.securityLevel << "\n"
      << "baudRate=" << d.baudRate << "\n"
      << "minutesAllowed=" << d.minutesAllowed << "\n"
      << "bbsName=" << d.bbsName.str() << "\n"
      << "sysopName=" << d.sysopName.str() << "\n"
      << "lockedBaud=" << d.lockedBaud << "\n"
      << "dropPath=" << d.dropPath.str() << "\n"
      << "alias=" << d.alias.str() << "\n"
      << "errorCorrecting=" << d.errorCorrecting << "\n"
      << "node=" << d.node << "\n"
      << "irq=" << d.irq << "\n"
      << "configOk=" << d.configOk << "\n"
      << "comPort=" << d.comPort << "\n"
      << "start=" << d.startHour << ":" << d.startMinute << ":" << d.startSecond << "\n"
      << "portOpen=" << comPort.isOpen << "\n"
      << "portSpeed=" << programmedSpeed() << "\n"
      << "beeps=" << conBeepCount() << "\n";
  // The cast prints conAttr as a number; a plain byte would come out as a character.
  ConsoleWindow window = conCurrentWindow();
  out << "window=" << window.x1 << "," << window.y1 << "," << window.x2 << "," << window.y2 << "\n"
      << "conAttr=" << int(conAttr) << "\n"
      << "videoSegment=" << videoSegment << "\n"
      << "snowAvoidance=" << snowAvoidance << "\n";
  scenarioReport(out.str());
}

// The record comes first because doorExit goes on to change the screen. Since this takes the exit
// procedure's place, it has to call doorExit itself or there would be no farewell.
void reportThenExit() {
  reportRecord("exit");
  doorExit();
}

// Fields of the last record in the report.
std::map<std::string, std::string> parseReport(const std::string& report) {
  std::map<std::string, std::string> fields;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    size_t equals = line.find('=');
    // The split is at the first "=", so a value may contain more of them. A name that comes again
    // overwrites the earlier value.
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}
}  // namespace

std::string annLeeDoorSys(const std::string& port, const std::string& speed) {
  // Designated initialisers must follow the order in which DoorSys declares its members.
  return DoorSys{.comPort = port, .baudRate = speed, .node = "1", .userName = "Ann Lee", .securityLevel = "10",
                 .minutesLeft = "60", .graphics = "GR", .blank = ""}
      .text();
}

std::string DoorRun::field(const std::string& name) const {
  auto it = fields.find(name);
  // A missing name gives text such as "<missing irq>", so a comparison fails and says which field
  // was absent.
  return it == fields.end() ? "<missing " + name + ">" : it->second;
}

DoorRun runReadConfig(Scenario scenario, std::function<void()> prepare) {
  scenario.entry = [prepare] {
    if (prepare) prepare();
    // Set before readConfig, which can end the program itself on an error; the record is then
    // still taken. On success, halt below leads to the same procedure.
    setExitProcedure(reportThenExit);
    readConfig();
    halt(0);
  };
  DoorRun run;
  run.result = runScenario(scenario);
  run.fields = parseReport(run.result.report);
  return run;
}

// The record shows the state before halt starts the exit. If doorInit ends the program early, this
// entry writes no record.
DoorRun runDoorInit(Scenario scenario, std::function<void()> prepare) {
  scenario.entry = [prepare] {
    if (prepare) prepare();
    doorInit();
    reportRecord("init");
    halt(0);
  };
  DoorRun run;
  run.result = runScenario(scenario);
  run.fields = parseReport(run.result.report);
  return run;
}

Scenario dropFileScenario(const std::string& bbsType, const std::string& fileName,
                          const std::string& content) {
  Scenario scenario;
  scenario.args = {"door.cfg"};
  // The drop directory comes from DoorConfig's default, which has to match the NODE1 in the file's
  // key below.
  scenario.files["door.cfg"] = DoorConfig{.bbsType = bbsType}.text();
  scenario.files["NODE1/" + fileName] = content;
  return scenario;
}

std::string rowText(const Screen& screen, int row) {
  std::string text = screen.row(row);
  // The length 2 is needed: without it the string would end at the NUL and only blanks would be
  // trimmed.
  size_t end = text.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}
