// Two whole games replayed on the virtual PC against recordings: a local
// logon and a remote caller on COM1. Each recording holds what was typed
// (one byte every half second), the bytes the caller received and the final
// local screen. A change anywhere in the program that alters a single byte a
// sysop or a caller sees shows here.
//
// PARROTONE_RECORD=1 writes the recordings afresh: it plays each game level
// by level, reading the lit cells to answer, then misses once, leaves the
// score table and quits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/dos_text.h"
#include "support/scenario.h"

namespace {

constexpr int64_t kStepMs = 500;
constexpr int kLevelsAnswered = 4;

struct Recording {
  const char* name;
  bool remote;
};

std::string recordingPath(const std::string& name, const char* part) {
  return std::string(PARROTONE_SOURCE_DIR) + "/tests/recordings/" + name + "." + part;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

Scenario game(const Recording& recording, const std::string& input) {
  Scenario s;
  if (recording.remote) {
    s.args = {"door.cfg"};
    s.files["door.cfg"] = DoorConfig{}.text();
    s.files["NODE1/DOOR.SYS"] = DoorSys{.comPort = "COM1:", .baudRate = "38400"}.text();
  } else {
    s.args = {"local.cfg", "/L"};
    s.files["local.cfg"] = DoorConfig{.dropDir = ".", .bbsName = "The Test BBS", .sysopName = "The Sysop"}.text();
  }
  auto& schedule = recording.remote ? s.caller : s.keys;
  for (size_t i = 0; i < input.size(); ++i)
    schedule.push_back({static_cast<int64_t>(i + 1) * kStepMs, std::string(1, input[i])});
  return s;
}

// The digit of a lit key face (bright white on red) on the board, or 0.
char litDigit(const Screen& screen) {
  for (int row : {10, 14, 18})
    for (int column : {26, 40, 54})
      if (screen.attr(column, row) == 0x4F && screen.ch(column, row) >= '1' && screen.ch(column, row) <= '9')
        return screen.ch(column, row);
  return 0;
}

// The last digit the computer shows after the given input: the newest
// digit of the next level's sequence.
char nextDigit(const Recording& recording, const std::string& input, int level) {
  Scenario s = game(recording, input);
  // Long enough for every answer's own lit cell and the whole next turn.
  const int64_t until = static_cast<int64_t>(input.size()) * kStepMs + 8000LL * level * level + 10'000;
  for (int64_t t = 0; t < until; t += 100) s.snapshotsAtMs.push_back(t);
  s.limitMs = until;
  char last = 0;
  for (const Screen& shot : runScenario(s).snapshots)
    if (char d = litDigit(shot)) last = d;
  return last;
}

std::string recordInput(const Recording& recording) {
  std::string input = recording.remote ? " 4" : "night owl\r 4";
  std::string sequence;
  for (int level = 1; level <= kLevelsAnswered + 1; ++level) {
    sequence += nextDigit(recording, input, level);
    if (level <= kLevelsAnswered) input += sequence;
  }
  // A wrong first digit at the next level, then past the missed screen and
  // the score table, and out through the menu.
  input += sequence[0] == '1' ? '2' : '1';
  input += "\r\r3";
  return input;
}

TEST(RecordedGames, ReplayGivesTheRecordedBytesAndScreen) {
  const bool record = std::getenv("PARROTONE_RECORD") != nullptr;
  for (const Recording recording : {Recording{"local_game", false}, Recording{"remote_game", true}}) {
    SCOPED_TRACE(recording.name);
    std::string input = record ? recordInput(recording) : readAll(recordingPath(recording.name, "input"));
    ASSERT_FALSE(input.empty()) << "no recording: run with PARROTONE_RECORD=1";
    ScenarioResult r = runScenario(game(recording, input));
    ASSERT_FALSE(r.crashed || r.timedOut) << r.report;
    EXPECT_EQ(r.exitCode, 0);
    const std::string screen(reinterpret_cast<const char*>(r.screen.cells), sizeof r.screen.cells);
    if (record) {
      writeAll(recordingPath(recording.name, "input"), input);
      writeAll(recordingPath(recording.name, "caller"), r.sentToCaller);
      writeAll(recordingPath(recording.name, "screen"), screen);
      continue;
    }
    EXPECT_TRUE(r.sentToCaller == readAll(recordingPath(recording.name, "caller")))
        << "the caller's bytes differ from the recording";
    EXPECT_TRUE(screen == readAll(recordingPath(recording.name, "screen")))
        << "the local screen differs from the recording";
  }
}

}  // namespace
