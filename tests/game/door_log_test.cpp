// The door log and the sysop's reports on the virtual PC, which has no
// console: each run writes its log to door.log and what the sysop would
// read on standard error to report.txt.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_fixtures.h"
#include "game/main_flow.h"
#include "host/dos/door_log.h"
#include "host/options.h"
#include "support/dos_text.h"
#include "support/virtual_pc.h"

namespace {

constexpr int64_t kRecordingStepMs = 500;

int appendTo(const char* name) { return open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }

// The whole program with its log and its reports in files of the run.
void programWithLog() {
  doorLogUse(appendTo("door.log"));
  sysopReportUse(appendTo("report.txt"));
  parrotoneMain();
}

// A remote call on COM1 for John Smith that takes the version screen's
// pause at 1 s.
Scenario remoteCall(const std::string& minutesLeft = "45") {
  Scenario s;
  s.args = {"door.cfg"};
  s.files["door.cfg"] = DoorConfig{}.text();
  s.files["NODE1/DOOR.SYS"] = DoorSys{.comPort = "COM1:", .baudRate = "38400", .minutesLeft = minutesLeft}.text();
  s.caller.push_back({1000, " "});
  s.entry = programWithLog;
  return s;
}

// The events of a log, each line checked for its form: an ISO 8601 time
// with its offset, the program with one process id on every line, the event.
std::vector<std::string> loggedEvents(const std::string& log) {
  static const std::regex line(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d parrotone\[(\d+)\]: (.+)$)");
  std::vector<std::string> events;
  std::istringstream in(log);
  std::string text, pid;
  while (std::getline(in, text)) {
    std::smatch parts;
    EXPECT_TRUE(std::regex_match(text, parts, line)) << text;
    if (parts.empty()) continue;
    if (pid.empty()) pid = parts[1];
    EXPECT_EQ(parts[1], pid);
    events.push_back(parts[2]);
  }
  return events;
}

const char* const kCall = "call: John Smith on node 1, drop file NODE1\\DOOR.SYS, 38400 bps on COM1";

TEST(DoorLog, AWholeGameIsLoggedFromTheCallToTheEnd) {
  // The recorded remote game: four levels, a miss, the table, menu key 3.
  std::ifstream recording(std::string(PARROTONE_SOURCE_DIR) + "/tests/recordings/remote_game.input",
                          std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(recording)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(input.empty());
  Scenario s = remoteCall();
  s.caller.clear();
  for (size_t i = 0; i < input.size(); ++i)
    s.caller.push_back({static_cast<int64_t>(i + 1) * kRecordingStepMs, std::string(1, input[i])});
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> expected = {kCall, "score saved: 4, place 1", "end: exit code 0, 1 min online"};
  EXPECT_EQ(loggedEvents(r.readFile("door.log")), expected);
  EXPECT_EQ(r.readFile("report.txt"), "");  // nothing went wrong
}

// A --drop-dir is a host path: the log shows it with "/".
TEST(DoorLog, TheCallNamesADropDirAsAHostPath) {
  Scenario s = remoteCall();
  s.keys.push_back({5000, extendedKey(67)});  // F9
  s.entry = [] {
    hostOptions.dropDir = "NODE1";
    programWithLog();
  };
  const ScenarioResult r = runScenario(s);
  const std::vector<std::string> events = loggedEvents(r.readFile("door.log"));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], "call: John Smith on node 1, drop file NODE1/DOOR.SYS, 38400 bps on COM1");
}

TEST(DoorLog, EveryWayACallEndsAndWhatTheSysopDidOnTheWay) {
  struct Case {
    const char* name;
    std::vector<ScheduledInput> keys;
    int64_t carrierDropAtMs;
    const char* minutesLeft;
    std::vector<std::string> events;
  };
  const std::string f9 = extendedKey(67), f10 = extendedKey(68), altD = extendedKey(32);
  const char* const f9Ends = "sysop ended the door (F9)";
  const Case cases[] = {
      {"F9", {{5000, f9}}, -1, "45", {kCall, f9Ends, "end: exit code 0, 0 min online"}},
      {"a chat",
       {{5000, f10}, {6000, "\x1b"}, {8000, f9}},
       -1,
       "45",
       {kCall, "chat entered", "chat left", f9Ends, "end: exit code 0, 0 min online"}},
      {"the shell",
       {{5000, altD}, {8000, f9}},
       -1,
       "45",
       {kCall, "shell entered", "shell left", f9Ends, "end: exit code 0, 0 min online"}},
      {"a hang-up", {}, 5000, "45", {kCall, "caller hung up: carrier lost", "end: exit code 0, 0 min online"}},
      {"inactivity", {}, -1, "45", {kCall, "inactivity: no key for 3 minutes", "end: exit code 0, 3 min online"}},
      {"time used up", {}, -1, "1", {kCall, "caller's time used up", "end: exit code 0, 1 min online"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s = remoteCall(c.minutesLeft);
    s.entry = [] {
      setenv("COMSPEC", "/bin/true", 1);  // the shell ends at once
      programWithLog();
    };
    s.keys = c.keys;
    s.carrierDropAtMs = c.carrierDropAtMs;
    const ScenarioResult r = runScenario(s);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(loggedEvents(r.readFile("door.log")), c.events);
  }
}

// Without a console the sysop reads a start-up error on standard error, as
// UTF-8, and the log holds it in full; the exit code stays 0.
TEST(DoorLog, StartUpErrorsReachTheSysopWithoutAConsole) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // UTF-8
  };
  const std::string longName = std::string(240, 'x') + ".cfg";
  const Case cases[] = {
      {{}, "■ ERROR: Config file name not specified on command line!"},
      {{"missing.cfg"}, "■ ERROR: Unable to open file 'missing.cfg'!"},
      {{longName}, nullptr},  // longer than one text: the whole name still shows
      {{"door.cfg", "16"}, "■ ERROR: Invalid Nonstandard IRQ!"},
      {{"nodrop.cfg"}, "■ ERROR: NODROP\\DOOR.SYS not found!"},
  };
  for (const Case& c : cases) {
    const std::string message = c.message ? c.message : "■ ERROR: Unable to open file '" + longName + "'!";
    SCOPED_TRACE(message);
    Scenario s = remoteCall();
    s.files["nodrop.cfg"] = DoorConfig{.dropDir = "nodrop"}.text();
    s.args = c.args;
    const ScenarioResult r = runScenario(s);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.readFile("report.txt"), message + "\n");
    // A missing drop file's line also names the file looked for on this host.
    const std::string lookedFor = c.args == std::vector<std::string>{"nodrop.cfg"}
                                      ? " (looked for " + r.dir + "/nodrop/DOOR.SYS)"
                                      : "";
    const std::vector<std::string> expected = {"start-up error: " + message + lookedFor, "end: exit code 0"};
    EXPECT_EQ(loggedEvents(r.readFile("door.log")), expected);
    EXPECT_FALSE(r.fileExists(kVirtualSystemLog));  // the log has it
  }
}

// Without --log a sysop whose BBS reads nothing of the door's standard
// error still finds its errors in the system log; an orderly call puts
// nothing there.
TEST(DoorLog, WithoutALogErrorsGoToTheSystemLog) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool scoresReadOnly;
    std::string systemLog;
  };
  const Case cases[] = {
      {"a start-up error", {"missing.cfg"}, false,
       "start-up error: ■ ERROR: Unable to open file 'missing.cfg'!\n"},
      {"a drop file not found", {"nodrop.cfg"}, false,
       "start-up error: ■ ERROR: NODROP\\DOOR.SYS not found! (looked for {dir}/nodrop/DOOR.SYS)\n"},
      {"a run-time error", {"door.cfg"}, true, "runtime error 5 access denied, file SCORES.DAT\n"},
      {"an orderly call", {"door.cfg"}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s = remoteCall();
    s.files["nodrop.cfg"] = DoorConfig{.dropDir = "nodrop"}.text();
    s.files["SCORES.DAT"] = std::string(258, '\0');
    s.args = c.args;
    s.caller.push_back({3000, "4"});  // a game, then a miss
    s.keys.push_back({60000, extendedKey(67)});  // F9
    s.entry = [readOnly = c.scoresReadOnly] {
      if (readOnly) chmod("SCORES.DAT", 0444);
      parrotoneMain();
    };
    const ScenarioResult r = runScenario(s);
    std::string expected = c.systemLog;
    if (const size_t at = expected.find("{dir}"); at != std::string::npos) expected.replace(at, 5, r.dir);
    EXPECT_EQ(r.readFile(kVirtualSystemLog), expected);
  }
}

// A SCORES.DAT the door cannot write: the caller is told in one line before
// the line closes, and the sysop's screen, report and log name the error's
// meaning and the file.
TEST(DoorLog, ARunTimeErrorSaysWhatHappenedToBothSides) {
  Scenario s = remoteCall();
  s.files["SCORES.DAT"] = std::string(258, '\0');
  s.caller.push_back({3000, "4"});  // a game: the score file is read first
  s.entry = [] {
    chmod("SCORES.DAT", 0444);
    programWithLog();
  };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 5);
  const std::string farewell = "Sorry, an error has ended the game!  Returning to BBS!";
  EXPECT_NE(r.sentToCaller.find(farewell), std::string::npos);
  EXPECT_TRUE(r.screen.contains(farewell)) << screenText(r.screen);
  const std::string meaning = "5 access denied, file SCORES.DAT";
  EXPECT_EQ(r.screen.text(1, 30, 24).substr(0, 19), "Runtime error 5 at ");
  EXPECT_EQ(r.screen.text(1, static_cast<int>(meaning.size()) + 2, 25), "(" + meaning + ")");
  const std::regex report(R"(Runtime error 5 at [0-9A-F]{4}:[0-9A-F]{4}\. \(5 access denied, file SCORES\.DAT\)\n)");
  EXPECT_TRUE(std::regex_match(r.readFile("report.txt"), report)) << r.readFile("report.txt");
  const std::vector<std::string> expected = {kCall, "runtime error " + meaning, "end: exit code 5, 0 min online"};
  EXPECT_EQ(loggedEvents(r.readFile("door.log")), expected);
}

}  // namespace
