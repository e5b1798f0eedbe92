#include "reader_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "door/startup.h"
#include "host/pc/console.h"
#include "support/in_process.h"
#include "support/names_shown.h"

namespace {

using Files = std::map<std::string, std::string>;

bool readerReturned = false;

// The reader fills the door record, and the names it read are then shown
// where names reach (support/names_shown.h).
void readAndShowNames() {
  readConfig();
  readerReturned = true;
  showNamesOnTheirScreens();
}

// A reader that ends the program writes its message, which starts with two
// BELs. Its text is checked only where the input cannot change it: a
// configuration line that holds BS or CR may move the cursor back over the
// start of its own message.
void checkReaderEnded(const InProcessOutcome& outcome, int beeps, const std::string& messageStart,
                      const std::string& messageName) {
  const std::string row = screenRow(1);
  const bool ownMessage = beeps >= 2 && row.rfind(messageStart, 0) == 0 && row.find(messageName) != std::string::npos;
  if (outcome.timedOut || outcome.returned || outcome.exitCode != 0 || !ownMessage) {
    std::fprintf(stderr, "reader ended badly: returned %d timed out %d exit %d\nrow 1: %s\n", outcome.returned,
                 outcome.timedOut, outcome.exitCode, row.c_str());
    std::abort();
  }
}

void runReader(const Files& files, const std::string& messageStart, const std::string& messageName) {
  clearScratchDirectory();
  for (const auto& [name, content] : files) writeScratchFile(name, content);
  VirtualPcSetup setup;
  setup.args = {"door.cfg"};
  setup.limitMs = 60 * 1000;
  prepareNamesShown(setup);
  const int beepsBefore = conBeepCount();
  readerReturned = false;
  const InProcessOutcome outcome = runInProcess(setup, readAndShowNames);
  if (readerReturned)
    checkNamesChangedColoursOnly(outcome.returned, beepsBefore);
  else
    checkReaderEnded(outcome, conBeepCount() - beepsBefore, messageStart, messageName);
  for (const auto& [name, content] : files) fuzzCheck(readScratchFile(name) == content, "a read file changed");
}

std::string configFor(const char* bbsType) { return std::string(bbsType) + "\r\nNODE1\r\nBBS\r\nSysop\r\n0\r\n"; }

}  // namespace

void fuzzDropFileReader(const FuzzedReader& reader, const uint8_t* data, size_t size) {
  runReader({{"door.cfg", configFor(reader.bbsType)},
             {std::string("NODE1/") + reader.fileName, std::string(reinterpret_cast<const char*>(data), size)}},
            "\xFE ERROR", reader.messageName);
}

void fuzzPcboardReader(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t sysLength = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
  const std::string rest = input.empty() ? std::string() : input.substr(1);
  runReader({{"door.cfg", configFor("PCB")},
             {"NODE1/PCBOARD.SYS", rest.substr(0, sysLength)},
             {"NODE1/USERS", rest.substr(std::min(sysLength, rest.size()))}},
            "\xFE ERROR", "NODE1\\");
}

void fuzzConfigReader(const uint8_t* data, size_t size) {
  runReader({{"door.cfg", std::string(reinterpret_cast<const char*>(data), size)}}, "", "");
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzMachineStart();
  return 0;
}
