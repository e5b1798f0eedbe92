#include "reader_run.h"

#include <setjmp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "door/door_info.h"
#include "door/startup.h"
#include "host/console.h"
#include "host/files.h"
#include "host/process.h"
#include "host/video.h"
#include "host/virtual_pc.h"

namespace {
sigjmp_buf backToFuzzer;
int exitCode = -1;

void finished(int code, bool) {
  exitCode = code;
  siglongjmp(backToFuzzer, 1);
}

// A directory of its own, made once, as the current directory.
void enterRunDirectory() {
  static bool entered = false;
  if (entered) return;
  char pattern[] = "/tmp/parrotone-fuzz-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0 || mkdir("NODE1", 0755) != 0) std::abort();
  entered = true;
}

void writeFile(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << content;
}

std::string asText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

std::string screenRow1() {
  std::string row;
  for (int x = 1; x <= kScreenColumns; ++x) row += static_cast<char>(videoMemory[videoOffset(x, 1)]);
  return row;
}

// Runs readConfig on "door.cfg" and checks how it ended.
void runReadConfig(const char* messageStart, const char* messageName) {
  VirtualPcSetup setup;
  setup.args = {"door.cfg"};
  volatile bool returned = false;
  exitCode = -1;
  if (sigsetjmp(backToFuzzer, 0) == 0) {
    virtualPcInstall(setup, finished);
    doorInfo = DoorInfo();
    ioResult();
    conWindow(1, 1, 80, 25);
    conAttr = 7;
    conClear();
    readConfig();
    returned = true;
    halt(0);
  }
  std::string row = screenRow1();
  bool ownMessage = row.rfind(messageStart, 0) == 0 && row.find(messageName) != std::string::npos;
  if (exitCode != 0 || !(returned || ownMessage)) {
    std::fprintf(stderr, "reader ended badly: exit %d, returned %d, row 1: %s\n", exitCode, returned,
                 row.c_str());
    std::abort();
  }
}

std::string configFor(const char* bbsType) {
  return std::string(bbsType) + "\r\nNODE1\r\nBBS\r\nSysop\r\n0\r\n";
}
}  // namespace

void fuzzDropFileReader(const FuzzedReader& reader, const uint8_t* data, size_t size) {
  enterRunDirectory();
  writeFile("door.cfg", configFor(reader.bbsType));
  writeFile(std::string("NODE1/") + reader.fileName, asText(data, size));
  runReadConfig("\xFE ERROR", reader.messageName);
}

void fuzzPcboardReader(const uint8_t* data, size_t size) {
  enterRunDirectory();
  std::string input = asText(data, size);
  size_t sysLength = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
  std::string rest = input.empty() ? std::string() : input.substr(1);
  if (sysLength > rest.size()) sysLength = rest.size();
  writeFile("door.cfg", configFor("PCB"));
  writeFile("NODE1/PCBOARD.SYS", rest.substr(0, sysLength));
  writeFile("NODE1/USERS", rest.substr(sysLength));
  runReadConfig("\xFE ERROR", "NODE1\\");
}

void fuzzConfigReader(const uint8_t* data, size_t size) {
  enterRunDirectory();
  writeFile("door.cfg", asText(data, size));
  runReadConfig("\xFE E", "");
}
