/*
 * Starts small shell scripts with runProgram and reads what they leave behind in "mark" or
 * "child.pid". Reading right after the call works because runProgram returns only once the program
 * has ended. The tests cover how the argument tail is split, the errors for programs that cannot
 * start, what a child inherits, and ending one early. The last test turns to getEnv and its
 * fallback for COMSPEC.
 */
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/dos/files.h"
#include "host/dos/process.h"
#include "support/temp_dir.h"

namespace {

class RunProgramTest : public TempDirTest {};

TEST_F(RunProgramTest, RunsTheProgramWithTheTailAsPlainArguments) {
  // The script writes one bracketed line per argument, which shows where the tail was split. Two
  // spaces make no empty argument, and $(id), ${IFS} and * arrive as typed since no shell expands
  // them.
  writeFile("mark.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > mark\nexit 3\n", 0755);
  EXPECT_EQ(runProgram("MARK.SH", "one  two;touch${IFS}pwned $(id) *"), 0)
      << "a program that ran is 0 whatever its exit status";
  EXPECT_EQ(readFile("mark"), "[one]\n[two;touch${IFS}pwned]\n[$(id)]\n[*]\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));

  EXPECT_EQ(runProgram(Str255(dir_ + "\\MARK.SH"), ""), 0);
  // No arguments means no lines, but the redirection still empties the file, so this also shows
  // that the script ran again.
  EXPECT_EQ(readFile("mark"), "");
}

TEST_F(RunProgramTest, ReportsAProgramThatCannotStart) {
  writeFile("plain.txt", "not a program\n", 0644);
  std::filesystem::create_directory("dir");
  // A missing file and a missing directory give different errors. A file without execute
  // permission and a directory share one.
  const struct {
    const char* path;
    int error;
  } cases[] = {
      {"missing.exe", dos_error::kFileNotFound},
      {"", dos_error::kFileNotFound},
      {"nodir\\missing.exe", dos_error::kPathNotFound},
      {"plain.txt", dos_error::kAccessDenied},
      {"dir", dos_error::kAccessDenied},
  };
  for (const auto& c : cases) EXPECT_EQ(runProgram(c.path, ""), c.error) << c.path;
}

TEST_F(RunProgramTest, ChildGetsNoOpenFileAndDefaultSignals) {
  writeFile("DATA.DAT", std::string(16, 'd'));
  RecordFile file;
  recordOpen(file, "DATA.DAT", 16);
  ASSERT_GE(file.fd, 0);
  writeFile("probe.sh",
            "#!/bin/sh\n"
            "if [ -e /proc/$$/fd/$1 ]; then echo leaked; else echo closed; fi > mark\n"
            "grep SigIgn /proc/$$/status >> mark\n",
            0755);
  struct sigaction ignore {}, old;
  // Handlers are reset when a program is executed, but an ignored signal stays ignored, so
  // runProgram has to restore the default itself. The script sees the result as an all-zero SigIgn
  // mask.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &ignore, &old);
  EXPECT_EQ(runProgram("probe.sh", Str255(std::to_string(file.fd))), 0);
  sigaction(SIGTERM, &old, nullptr);
  recordClose(file);
  EXPECT_EQ(readFile("mark"), "closed\nSigIgn:\t0000000000000000\n");
}

// A program that stays is hung up on once endEarly says so, and killed
// when it ignores the hang-up; one that ends by itself just ends. Either
// way it is gone when runProgram returns.
TEST_F(RunProgramTest, EndsAProgramThatStaysWhenAskedTo) {
  // exec keeps the process id, so the number written by echo $$ is that of the sleep. An ignored
  // HUP survives exec as well.
  const struct {
    const char* name;
    const char* script;
    bool stays;
  } cases[] = {
      {"ends at the hang-up", "#!/bin/sh\necho $$ > child.pid\nexec sleep 600\n", true},
      {"ignores the hang-up", "#!/bin/sh\ntrap '' HUP\necho $$ > child.pid\nexec sleep 600\n", true},
      {"ends by itself", "#!/bin/sh\necho $$ > child.pid\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A process id left from the previous case would make endOnceStarted true before the new
    // script has run.
    std::filesystem::remove("child.pid");
    writeFile("child.sh", c.script, 0755);
    static bool stays;
    // Assigned apart from the declaration, since a static's initializer runs only once and would
    // keep the first case's value.
    stays = c.stays;
    // Asked again and again while the program runs: true once it has
    // written its process id, if it is one that stays.
    const auto endOnceStarted = [] { return stays && readFile("child.pid").find('\n') != std::string::npos; };
    EXPECT_EQ(runProgram("child.sh", "", endOnceStarted), 0);
    const pid_t child = static_cast<pid_t>(std::atoi(readFile("child.pid").c_str()));
    ASSERT_GT(child, 0);
    // Signal 0 just tests for existence. A child that had ended but not been waited for would
    // still be found, so ESRCH shows it was reaped too.
    EXPECT_EQ(kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }
}

TEST(Environment, GetEnv) {
  setenv("PARROTONE_TEST_VAR", std::string(300, 'v').c_str(), 1);
  // A Str255 holds at most 255 characters, so the 300 are cut.
  EXPECT_EQ(getEnv("PARROTONE_TEST_VAR").str(), std::string(255, 'v'));
  unsetenv("PARROTONE_TEST_VAR");
  EXPECT_EQ(getEnv("PARROTONE_TEST_VAR"), "");

  const char* saved = std::getenv("COMSPEC");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  std::string savedComspec = saved ? saved : "";
  setenv("COMSPEC", "/opt/shell", 1);
  EXPECT_EQ(getEnv("COMSPEC"), "/opt/shell");
  unsetenv("COMSPEC");
  Str255 shell = getEnv("COMSPEC");
  EXPECT_EQ(shell[0], '/') << "a login shell or /bin/sh, got " << shell.str();
  EXPECT_EQ(runProgram(shell, "-c true"), 0);
  if (saved) setenv("COMSPEC", savedComspec.c_str(), 1);
}

}  // namespace
