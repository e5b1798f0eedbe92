/*
 * Checks how start-up turns a DOOR32.SYS into a connection and a caller record, and what it says
 * when the file or its handle is unusable. Most tests build the file's lines with door32Lines, run
 * readConfig over them through readDoor32File and compare fields or the message on row 1. Cases
 * with a live handle take it from a SocketPair that must outlast the run. The last test runs
 * doorInit and reads the bytes at the caller's end of the socket.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "door/door_run.h"
#include "door/startup.h"
#include "host/options.h"
#include "host/dos/process.h"
#include "term/output.h"

namespace {
using Fields = std::vector<std::pair<std::string, std::string>>;

// Both ends of a connected stream socket pair; the door gets the first.
struct SocketPair {
  // -1 means no descriptor: if socketpair fails, both stay at -1 and the destructor closes
  // nothing.
  int door = -1, caller = -1;
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) door = fds[0], caller = fds[1];
  }
  // The pair closes at the end of its scope, so it has to be declared outside the runs that use
  // its handle number.
  ~SocketPair() {
    if (door >= 0) close(door);
    if (caller >= 0) close(caller);
  }
  // Everything the door sent, once it has ended.
  std::string received() const {
    // The door's end can still be open in this process, so end of file may not come. MSG_DONTWAIT
    // makes recv return -1 once the queue is empty, which ends the loop instead of blocking.
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(caller, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) bytes.append(buffer, n);
    return bytes;
  }
};

std::vector<std::string> door32Lines(const std::string& commType, int handle, const std::string& baud,
                                     const std::string& emulation = "1") {
  return {commType, std::to_string(handle), baud, "Night Owl BBS", "17", "Jane Doe", "Jay",
          "90", "45", emulation, "3"};
}

// The lines get DOS line ends; a test that needs others builds its own content and calls
// runReadConfig directly.
DoorRun readDoor32File(const std::vector<std::string>& lines, std::function<void()> prepare = nullptr) {
  return runReadConfig(dropFileScenario("DOOR32", "DOOR32.SYS", dosLines(lines)), prepare);
}

// Checks just the fields listed, after making sure that the start-up raised no error. If it
// beeped, row 1 is printed, since that is where the message stands.
void expectFields(const DoorRun& run, const Fields& expected) {
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.field("beeps"), "0") << rowText(run.result.screen, 1);
  for (const auto& [name, value] : expected) EXPECT_EQ(run.field(name), value) << name;
}

}  // namespace

TEST(Door32Sys, CommTypeChoosesTheLineAndTheOtherLinesFillTheRecord) {
  // Declared before the cases because the telnet ones need a handle that is open and is a socket;
  // the serial and local ones pass 0.
  SocketPair socket;
  const Fields caller = {{"userName", "Jane Doe"}, {"alias", "Jay"}, {"securityLevel", "90"},
                         {"minutesAllowed", "45"}, {"node", "3"}, {"dropPath", "NODE1\\"},
                         {"location", ""}, {"phone", ""}};
  struct Case {
    std::string what;
    std::vector<std::string> lines;
    Fields connection;
  } cases[] = {
      {"telnet", door32Lines("2", socket.door, "57600"), {{"comPort", "1"}, {"baudRate", "57600"}}},
      {"telnet without a speed", door32Lines("2", socket.door, "0"), {{"comPort", "1"}, {"baudRate", "38400"}}},
      {"serial", door32Lines("1", 0, "9600"), {{"comPort", "1"}, {"baudRate", "9600"}}},
      {"local", door32Lines("0", 0, "9600"), {{"comPort", "0"}, {"baudRate", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorRun run = readDoor32File(c.lines);
    expectFields(run, c.connection);
    expectFields(run, caller);
  }
}

// Line 10 as a number, or as the word some BBSes write for it.
TEST(Door32Sys, EmulationOneAndAboveIsAnsi) {
  // Only 0 and the word ASCII, in either letter case, turn ANSI off.
  for (auto [emulation, ansi] : {std::pair{"0", "0"}, {"1", "1"}, {"2", "1"}, {"4", "1"}, {"ASCII", "0"},
                                 {"ascii", "0"}, {"ANSI", "1"}, {"Ansi", "1"}, {"AVATAR", "1"}, {"rip", "1"}}) {
    SCOPED_TRACE(emulation);
    expectFields(readDoor32File(door32Lines("0", 0, "0", emulation)), {{"ansi", ansi}});
  }
}

// Maximus NG 4.0 writes LF line ends and the word ANSI on line 10.
TEST(Door32Sys, AsMaximusWritesIt) {
  SocketPair socket;
  // Joined by hand because dosLines would write DOS line ends.
  std::string content;
  for (const std::string& line : {std::string("2"), std::to_string(socket.door), std::string("38400"),
                                  std::string("Maximus 4.0"), std::string("1"), std::string("Lee Example"),
                                  std::string("Lee"), std::string("100"), std::string("60"), std::string("ANSI"),
                                  std::string("2")})
    content += line + "\n";
  const DoorRun run = runReadConfig(dropFileScenario("DOOR32", "door32.sys", content));
  expectFields(run, {{"comPort", "1"}, {"baudRate", "38400"}, {"userName", "Lee Example"}, {"alias", "Lee"},
                     {"securityLevel", "100"}, {"minutesAllowed", "60"}, {"ansi", "1"}, {"node", "2"}});
}

// A word that names no emulation is no number either.
TEST(Door32Sys, AnyOtherWordOnLine10IsAReadError) {
  const DoorRun run = readDoor32File(door32Lines("0", 0, "0", "COLOR"));
  EXPECT_EQ(rowText(run.result.screen, 1), kMark + "ERROR reading from file: NODE1\\DOOR32.SYS!");
}

TEST(Door32Sys, TokenIsTakenInAnyLetterCase) {
  Scenario scenario = dropFileScenario("door32", "door32.sys", dosLines(door32Lines("0", 0, "0")));
  expectFields(runReadConfig(scenario), {{"userName", "Jane Doe"}, {"configOk", "1"}});
}

TEST(Door32Sys, Messages) {
  int regularFile = open("/proc/self/exe", O_RDONLY);
  ASSERT_GE(regularFile, 0);
  // Duplicating and closing at once gives a number that was valid a moment ago and no longer
  // refers to anything.
  int closedFd = dup(regularFile);
  close(closedFd);
  struct Case {
    std::string what;
    std::vector<std::string> lines;
    std::string message;
  } cases[] = {
      {"a handle that is not open", door32Lines("2", closedFd, "0"),
       "ERROR: No open socket for the handle in file: NODE1\\DOOR32.SYS!"},
      {"a handle of a file", door32Lines("2", regularFile, "0"),
       "ERROR: No open socket for the handle in file: NODE1\\DOOR32.SYS!"},
      {"a negative handle", door32Lines("2", -1, "0"),
       "ERROR: No open socket for the handle in file: NODE1\\DOOR32.SYS!"},
      {"an unknown comm type", door32Lines("3", 0, "0"), "ERROR: Unknown comm type in file: NODE1\\DOOR32.SYS!"},
      {"a word in a number line", door32Lines("2", 0, "fast"), "ERROR reading from file: NODE1\\DOOR32.SYS!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The regular file is open, so a test for an open descriptor alone would accept it; the handle
    // must also be a socket.
    DoorRun run = readDoor32File(c.lines);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(rowText(run.result.screen, 1), kMark + c.message);
    EXPECT_EQ(run.field("beeps"), "2");
    // The configuration itself was read without error, so configOk stays 1 although the drop file
    // stopped the start-up.
    EXPECT_EQ(run.field("configOk"), "1");
  }
  // Closed only after the loop, since one of the cases needs this descriptor open.
  close(regularFile);

  // Built by hand because dropFileScenario would add the drop file. The message shows "node1" in
  // capitals.
  Scenario missing;
  missing.args = {"door.cfg"};
  missing.files["door.cfg"] = DoorConfig{.bbsType = "DOOR32", .dropDir = "node1"}.text();
  DoorRun notFound = runReadConfig(missing);
  EXPECT_EQ(rowText(notFound.result.screen, 1), kMark + "ERROR: NODE1\\DOOR32.SYS not found!");
}

TEST(Door32Sys, LineNamedOnTheCommandLineWinsOverTheHandle) {
  // A handle of -1 ends in the "No open socket" message when it is used, so reaching the caller's
  // fields shows that it was passed over. Speed 0 becomes 38400 here too.
  DoorRun run = readDoor32File(door32Lines("2", -1, "0"), [] { hostOptions.com[1].kind = LineChoice::Kind::Stdio; });
  expectFields(run, {{"comPort", "1"}, {"baudRate", "38400"}, {"userName", "Jane Doe"}});
}

// The BBS has negotiated telnet with its caller: the door makes no offers of
// its own on the socket unless --telnet=on.
TEST(Door32Sys, TelnetCallTalksOverTheInheritedSocket) {
  const std::string offers = "\xFF\xFB\x01\xFF\xFB\x03";  // WILL ECHO, WILL SUPPRESS-GO-AHEAD
  for (TelnetMode mode : {TelnetMode::Auto, TelnetMode::On}) {
    SCOPED_TRACE(mode == TelnetMode::On ? "--telnet=on" : "--telnet=auto");
    // A new pair for each mode keeps the bytes of one run out of the other's check.
    SocketPair socket;
    Scenario scenario = dropFileScenario("DOOR32", "DOOR32.SYS", dosLines(door32Lines("2", socket.door, "0")));
    // This entry replaces the usual ones because the text must be written after doorInit has
    // connected the line. It makes no report, so only the socket and the result are checked.
    scenario.entry = [mode] {
      hostOptions.telnet = mode;
      doorInit();
      doorWriteLn("Hello, caller.");
      halt(0);
    };
    ScenarioResult result = runScenario(scenario);
    EXPECT_EQ(result.exitCode, 0);
    std::string bytes = socket.received();
    const std::string expectedStart = mode == TelnetMode::On ? offers + "Hello" : "Hello";
    // The comparison starts at the first byte, so under Auto even one byte of negotiation before
    // the text fails.
    EXPECT_EQ(bytes.substr(0, expectedStart.size()), expectedStart) << bytes;
    EXPECT_NE(bytes.find("Hello, caller."), std::string::npos) << bytes;
    EXPECT_TRUE(result.sentToCaller.empty()) << "the virtual line was not replaced";
  }
}
