/*
 * Runs the command line parser and the start routine on made-up argument lists. Parsing fills the
 * global hostOptions and returns where the door's own arguments begin; starting adds the outcome,
 * exit code and message, and sets the parameters the door reads. Since hostOptions is shared, a
 * check on it concerns the latest parse and must come before the next one.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include <regex>
#include <sstream>

#include "host/dos/process.h"
#include "host/host_start.h"
#include "host/options.h"

namespace {

// The pointers lead into the strings of args, so the caller must keep that vector alive and
// unchanged while argv is in use.
std::vector<char*> argvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return argv;
}

// The index of the door's first argument.
int parse(std::vector<std::string> args) {
  // The program name takes index 0, so the returned index counts from it.
  args.insert(args.begin(), "parrotone");
  std::vector<char*> argv = argvOf(args);
  return parseHostOptions(static_cast<int>(argv.size()), argv.data(), hostOptions).firstArgument;
}

// Goes through the whole start and hands back its result, where parse() above stops at the
// options.
HostStart start(std::vector<std::string> args) {
  args.insert(args.begin(), "parrotone");
  std::vector<char*> argv = argvOf(args);
  return hostStart(static_cast<int>(argv.size()), argv.data());
}

TEST(HostOptions, ParseUpToTheDoorsArguments) {
  // Seven options occupy 1 to 7, so door.cfg is at 8. Parsing stops there: the second --com1
  // belongs to the door, and com[1] keeps "stdio".
  EXPECT_EQ(parse({"--com1=stdio", "--com2=fd:5", "--com3=listen:2323", "--com4=connect:bbs.example:23",
                   "--telnet=off", "--charset=utf8", "--console=none", "door.cfg", "--com1=/dev/ttyS1"}),
            8);
  EXPECT_EQ(hostOptions.com[1].text, "stdio");
  EXPECT_EQ(hostOptions.com[2].text, "fd:5");
  EXPECT_EQ(hostOptions.com[3].text, "listen:2323");
  EXPECT_EQ(hostOptions.com[4].text, "connect:bbs.example:23");
  EXPECT_EQ(hostOptions.com[2].kind, LineChoice::Kind::Fd);
  EXPECT_EQ(hostOptions.com[2].fd, 5);
  EXPECT_EQ(hostOptions.com[4].host, "bbs.example");
  EXPECT_EQ(hostOptions.com[4].port, "23");
  EXPECT_EQ(hostOptions.telnet, TelnetMode::Off);
  EXPECT_EQ(hostOptions.charset, CallerCharset::Utf8);
  EXPECT_EQ(hostOptions.console, ConsoleMode::None);

  EXPECT_EQ(parse({"--com1=listen:0.0.0.0:2323", "--com2=/dev/ttyUSB0", "door.cfg"}), 3);
  EXPECT_EQ(hostOptions.com[1].text, "listen:0.0.0.0:2323");
  EXPECT_EQ(hostOptions.com[1].host, "0.0.0.0");
  EXPECT_EQ(hostOptions.com[2].path, "/dev/ttyUSB0");
  EXPECT_EQ(hostOptions.console, ConsoleMode::Auto) << "each parse starts from the defaults";
  EXPECT_EQ(hostOptions.carrier, CarrierSource::Dcd);
  EXPECT_EQ(hostOptions.flow, FlowControl::Cts);

  EXPECT_EQ(parse({"--carrier=always", "--flow=none", "door.cfg"}), 3);
  EXPECT_EQ(hostOptions.lineSettings().carrier, CarrierSource::Always);
  EXPECT_EQ(hostOptions.lineSettings().flow, FlowControl::None);

  // A trailing slash is cut from the directory, except where the slash is the whole path and
  // cutting it would leave nothing.
  EXPECT_EQ(parse({"--drop-dir=/sbbs/node5/", "door.cfg"}), 2);
  EXPECT_EQ(hostOptions.dropDir, "/sbbs/node5");
  EXPECT_EQ(parse({"--drop-dir=/", "door.cfg"}), 2);
  EXPECT_EQ(hostOptions.dropDir, "/");

  // "--" is consumed at index 1 and ends the options, so --odd.cfg at 2 is the door's although it
  // begins with dashes.
  EXPECT_EQ(parse({"--", "--odd.cfg"}), 2);
  // With no arguments the index is 1, equal to argc, so callers must compare it with argc before
  // using it.
  EXPECT_EQ(parse({}), 1);
}

class BadHostOption : public ::testing::TestWithParam<const char*> {};

TEST_P(BadHostOption, EndsWithCodeTwoAndSaysWhich) {
  std::string arg = GetParam();
  // The door's file is supplied, so the failure comes from the option and not from a missing
  // argument.
  const HostStart result = start({arg, "door.cfg"});
  EXPECT_EQ(result.outcome, HostStart::Outcome::Failed);
  EXPECT_EQ(result.exitCode, 2);
  // rfind with position 0 tests for a prefix. Six characters of the option are compared, for
  // example "parrotone: --com5" for --com5=stdio.
  EXPECT_EQ(result.message.rfind("parrotone: " + arg.substr(0, 6), 0), 0u) << result.message;
}

// Besides bad values, the list has a port beyond 4, a switch given a value, an option lacking one,
// and a directory with a tab in it.
INSTANTIATE_TEST_SUITE_P(HostOptions, BadHostOption,
                         ::testing::Values("--com5=stdio", "--com1=", "--telnet=maybe",
                                           "--charset=latin1", "--console=x11", "--carrier=dsr", "--flow=xon",
                                           "--verbose", "--help=yes", "--drop-dir=", "--drop-dir=a\tb", "--telnet"));

TEST(HostOptions, HelpListsEveryOptionAndExitsZero) {
  const HostStart result = start({"--help", "door.cfg"});
  EXPECT_EQ(result.outcome, HostStart::Outcome::Help);
  EXPECT_EQ(result.exitCode, 0);
  // A dot does not match a newline in this regex syntax, so (.|\n)* bridges the lines. The pattern
  // thereby also fixes the order in which the options are listed.
  EXPECT_TRUE(std::regex_search(
      result.message, std::regex("--com1=stdio(.|\n)*fd:N(.|\n)*listen:(.|\n)*connect:(.|\n)*/dev/ttyS0(.|\n)*"
                                 "--telnet=auto\\|on\\|off(.|\n)*--charset=auto\\|cp437\\|utf8(.|\n)*--carrier=dcd\\|always(.|\n)*"
                                 "--flow=cts\\|none(.|\n)*--console=auto\\|tty\\|none")))
      << result.message;
  std::istringstream lines(result.message);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(HostStart, TheDoorSeesItsOwnArgumentsFromOne) {
  std::vector<std::string> args{"parrotone", "--console=none"};
  for (int port = 1; port <= 4; ++port) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The read end of a new pipe gives each port an open descriptor of its own.
    args.push_back("--com" + std::to_string(port) + "=fd:" + std::to_string(fds[0]));
  }
  args.insert(args.end(), {"door.cfg", "/L"});
  // Built after the last insertion: growing args may move its strings, and pointers taken earlier
  // would dangle.
  std::vector<char*> argv = argvOf(args);
  ASSERT_EQ(hostStart(static_cast<int>(argv.size()), argv.data()).outcome, HostStart::Outcome::Run);
  EXPECT_EQ(paramCount(), 2);
  EXPECT_EQ(paramStr(1), "door.cfg");
  EXPECT_EQ(paramStr(2), "/L");
  EXPECT_EQ(paramStr(3), "");
  EXPECT_EQ(hostOptions.com[1].kind, LineChoice::Kind::Fd);
}

}  // namespace
