// What the sysop sees when the built door cannot start: on the console the
// two BELs and the message, which stays readable after the door has ended;
// without one the message on standard error. A line that cannot be opened
// ends the door with exit code 2 and says why.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door_session.h"
#include "support/dos_text.h"

namespace {

std::map<std::string, std::string> remoteCallFiles() {
  return {{"door.cfg", DoorConfig{}.text()},
          {"NODE1/DOOR.SYS", DoorSys{.comPort = "COM1:", .baudRate = "38400"}.text()}};
}

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// A program in a fresh directory with the files, without a terminal:
// standard input from /dev/null, output and error to one file.
ProgramRun runWithoutTerminal(const std::string& program, const std::map<std::string, std::string>& files,
                       const std::vector<std::string>& args) {
  char pattern[] = "/tmp/parrotone-report-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  for (const auto& [name, content] : files) {
    if (name.find('/') != std::string::npos) mkdir((dir + "/" + name.substr(0, name.find('/'))).c_str(), 0755);
    std::ofstream(dir + "/" + name, std::ios::binary) << content;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal
    if (chdir(dir.c_str()) != 0) _exit(126);
    redirectStdio("output.txt");
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    execv(program.c_str(), pointers.data());
    _exit(127);
  }
  ChildEnd end;
  end.watch(pid);
  const int64_t deadline = nowMs() + 20000;
  while (!end.reap() && nowMs() < deadline) usleep(10000);
  end.kill();
  ProgramRun run;
  run.exitCode = WIFEXITED(end.status()) ? WEXITSTATUS(end.status()) : -1;
  std::ifstream in(dir + "/output.txt", std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return run;
}

std::string hostBinary() {
  const std::string door = PARROTONE_BINARY;
  return door.substr(0, door.rfind('/') + 1) + "parrotone-host";
}

TEST(SysopReports, AStartUpErrorRingsTwiceThenStaysOnTheConsoleAfterTheEnd) {
  DoorSession door({}, {"missing.cfg"});
  EXPECT_EQ(door.waitExit(10000), 0);
  const std::string message = "■ ERROR: Unable to open file 'missing.cfg'!";
  const size_t at = door.localBytes.find(message);
  ASSERT_NE(at, std::string::npos);
  const std::string before = door.localBytes.substr(0, at);
  EXPECT_EQ(std::count(before.begin(), before.end(), '\a'), 2);
  EXPECT_EQ(door.localBytes.find('\a', at), std::string::npos);
  EXPECT_TRUE(door.local.contains(message));  // the terminal's screen once the door has gone
}

// Ports that refuse, and a device that is not there: the line is opened at
// the door's first use of the port, and the door ends there with code 2.
TEST(SysopReports, ALineThatCannotBeOpenedEndsTheDoorWithCodeTwoAndSaysWhy) {
  const std::string refused = "--com1=connect:127.0.0.1:" + std::to_string(freeLoopbackPort());
  struct Case {
    std::string option;
    const char* why;
  };
  for (const Case& c : {Case{refused, "Connection refused"},
                        Case{"--com1=/dev/parrotone-no-such-port", "No such file or directory"}}) {
    SCOPED_TRACE(c.option);
    const std::string message = "■ ERROR: " + c.option + ": " + c.why;
    const ProgramRun run = runWithoutTerminal(PARROTONE_BINARY, remoteCallFiles(), {"--console=none", c.option, "door.cfg"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, message + "\n");

    DoorSession door(remoteCallFiles(), {c.option, "door.cfg"});
    EXPECT_EQ(door.waitExit(10000), 2);
    EXPECT_TRUE(door.local.contains(message));
  }
}

TEST(SysopReports, VersionNamesTheProgramAndItsVersion) {
  for (const std::string& program : {std::string(PARROTONE_BINARY), hostBinary()}) {
    const ProgramRun run = runWithoutTerminal(program, {}, {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    const std::string name = program.substr(program.rfind('/') + 1);
    EXPECT_EQ(run.output, name + " 1.0\n");
  }
}

}  // namespace
