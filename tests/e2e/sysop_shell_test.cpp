// The sysop drops to the shell from the built door on a pty and comes back
// with the word the door tells him to type.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "door_session.h"
#include "support/dos_text.h"

namespace {

constexpr const char* kAltD = "\x1b" "d";
constexpr const char* kF9 = "\x1b[20~";  // xterm

// Sets an environment variable for the doors this test starts, and puts
// the old value back at the end.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

struct ShellCase {
  const char* name;
  const char* program;
  const char* settingsFile;  // the sysop's own settings, in HOME
  bool settingsNamedByEnv;
};
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class SysopShell : public testing::TestWithParam<ShellCase> {};

// The sysop's settings give the prompt; EXIT ends the shell and the door's
// screen comes back, still waiting for the player.
TEST_P(SysopShell, ExitReturnsToTheDoorAfterTheSysopsSettingsLoaded) {
  const ShellCase& c = GetParam();
  char templ[] = "/tmp/parrotone-home-XXXXXX";
  const std::string home = mkdtemp(templ);
  std::ofstream(home + "/" + c.settingsFile) << "PS1='sysop-ready> '\nEXIT() { echo overridden; }\n";
  ScopedEnv comspec("COMSPEC", c.program);
  ScopedEnv homeDir("HOME", home);
  ScopedEnv env("ENV", c.settingsNamedByEnv ? home + "/" + c.settingsFile : "");

  DoorSession door({{"door.cfg", DoorConfig{.bbsType = "GAP", .dropDir = "."}.text()}}, {"door.cfg", "/L"});
  ASSERT_TRUE(door.pumpUntil([&] { return door.local.contains("Please enter your name"); }, 10000));
  door.typeLocal("Tester\r");
  ASSERT_TRUE(door.pumpUntil([&] { return door.local.contains("Parrotone v1.0"); }, 10000));
  door.typeLocal(kAltD);
  ASSERT_TRUE(door.pumpUntil([&] { return door.local.contains("sysop-ready>"); }, 10000))
      << door.local.row(1) << "\n" << door.local.row(2) << "\n" << door.local.row(3);
  EXPECT_TRUE(door.local.contains("Type EXIT to return to the door....."));
  door.typeLocal("EXIT\r");
  EXPECT_TRUE(door.pumpUntil([&] { return !door.local.contains("sysop-ready>") &&
                                          door.local.contains("Parrotone v1.0"); }, 10000))
      << door.local.row(1) << "\n" << door.local.row(2) << "\n" << door.local.row(3);
  EXPECT_FALSE(door.local.contains("overridden"));
  door.typeLocal(kF9);
  EXPECT_EQ(door.waitExit(10000), 0);
  std::system(("rm -rf '" + home + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(E2e, SysopShell,
                         testing::Values(ShellCase{"Bash", "/bin/bash", ".bashrc", false},
                                         ShellCase{"PosixSh", "/bin/sh", ".shrc", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
