#include "reader_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "door/startup.h"
#include "host/process.h"
#include "support/scenario.h"

namespace {
constexpr const char* kReturned = "returned";

void checkOutcome(const ScenarioResult& result, const std::string& messageStart,
                  const std::string& messageName) {
  bool returned = result.report == kReturned;
  std::string row = result.screen.row(1);
  bool ownMessage = row.rfind(messageStart, 0) == 0 && row.find(messageName) != std::string::npos;
  if (result.crashed || result.timedOut || result.exitCode != 0 || !(returned || ownMessage)) {
    std::fprintf(stderr, "reader ended badly: crashed %d timed out %d exit %d report '%s'\nrow 1: %s\n",
                 result.crashed, result.timedOut, result.exitCode, result.report.c_str(), row.c_str());
    std::abort();
  }
}

Scenario readerScenario(const std::string& config) {
  Scenario scenario;
  scenario.args = {"door.cfg"};
  scenario.files["door.cfg"] = config;
  scenario.limitMs = 60 * 1000;
  scenario.entry = [] {
    readConfig();
    scenarioReport(kReturned);
    halt(0);
  };
  return scenario;
}
}  // namespace

void fuzzDropFileReader(const FuzzedReader& reader, const uint8_t* data, size_t size) {
  Scenario scenario = readerScenario(std::string(reader.bbsType) + "\r\nNODE1\r\nBBS\r\nSysop\r\n0\r\n");
  scenario.files[std::string("NODE1/") + reader.fileName] =
      std::string(reinterpret_cast<const char*>(data), size);
  checkOutcome(runScenario(scenario), "\xFE ERROR", reader.messageName);
}

void fuzzPcboardReader(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t sysLength = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
  std::string rest = input.empty() ? std::string() : input.substr(1);
  Scenario scenario = readerScenario("PCB\r\nNODE1\r\nBBS\r\nSysop\r\n0\r\n");
  scenario.files["NODE1/PCBOARD.SYS"] = rest.substr(0, sysLength);
  scenario.files["NODE1/USERS"] = rest.substr(std::min(sysLength, rest.size()));
  checkOutcome(runScenario(scenario), "\xFE ERROR", "\\");
}

void fuzzConfigReader(const uint8_t* data, size_t size) {
  Scenario scenario = readerScenario(std::string(reinterpret_cast<const char*>(data), size));
  checkOutcome(runScenario(scenario), "\xFE E", "");
}
