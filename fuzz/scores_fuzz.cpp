// Any SCORES.DAT: loading it, recording a score and showing the table run
// to their end, and the names in it change colours on the table and
// nothing else. The table holds what the file's whole records hold; the
// write-back makes the first ten records the table with the new entry put
// in and no other entry lost, and leaves every byte after them untouched.
//
// Input: the game's score (two bytes, little-endian), then the file; with
// nothing after the score there is no file and loading creates it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/door_info.h"
#include "game/play.h"
#include "game/scores.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "support/in_process.h"
#include "support/names_shown.h"

namespace {

constexpr size_t kTableBytes = kScorePositions * kScoreRecordSize;

ScoreEntry recordAt(const std::string& file, int index) {
  ScoreEntry entry;
  const size_t at = static_cast<size_t>(index) * kScoreRecordSize;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(file[at + i]); };
  entry.score = static_cast<int16_t>(byte(0) | byte(1) << 8);
  for (int i = 0; i < byte(2); ++i) entry.name.append(file[at + 3 + static_cast<size_t>(i)]);
  return entry;
}

bool same(const ScoreEntry& a, const ScoreEntry& b) { return a.score == b.score && a.name.view() == b.name.view(); }

std::vector<ScoreEntry> table() { return {scoreTable + 1, scoreTable + 1 + kScorePositions}; }

// The loaded table with the entry put in: above the tenth score, below every
// score that is not lower.
std::vector<ScoreEntry> expectedAfterRecording(std::vector<ScoreEntry> loaded, const ScoreEntry& entry) {
  if (entry.score <= loaded.back().score) return loaded;
  loaded.pop_back();
  size_t at = loaded.size();
  while (at > 0 && loaded[at - 1].score < entry.score) --at;
  loaded.insert(loaded.begin() + static_cast<std::ptrdiff_t>(at), entry);
  return loaded;
}

int16_t gameScore;
std::string original;
std::vector<ScoreEntry> loaded;

void loadRecordAndShow() {
  for (ScoreEntry& entry : scoreTable) entry = ScoreEntry{};
  doorInfo.userName = "Night Owl";
  doorInfo.minutesAllowed = 60;
  const TimeOfDay now = clockTime();
  doorInfo.startHour = now.hour;
  doorInfo.startMinute = now.minute;
  doorInfo.startSecond = now.second;
  loadScores();
  loaded = table();
  score = gameScore;
  recordScore();
  showScores();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  gameScore = static_cast<int16_t>(data[0] | data[1] << 8);
  original.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  clearScratchDirectory();
  if (!original.empty()) writeScratchFile("SCORES.DAT", original);

  VirtualPcSetup setup;
  setup.limitMs = 60 * 1000;
  prepareTableShown(setup);
  const int beepsBefore = conBeepCount();
  const InProcessOutcome outcome = runInProcess(setup, loadRecordAndShow);
  checkTableChangedColoursOnly(outcome.returned, beepsBefore);

  const int records = static_cast<int>(original.size() / kScoreRecordSize);
  for (int i = 0; i < kScorePositions; ++i)
    fuzzCheck(same(loaded[static_cast<size_t>(i)], i < records ? recordAt(original, i) : ScoreEntry{}),
              "a loaded position differs from its record");

  const std::vector<ScoreEntry> expected = expectedAfterRecording(loaded, {gameScore, "NIGHT OWL"});
  const std::string written = readScratchFile("SCORES.DAT");
  fuzzCheck(written.size() == std::max(original.size(), kTableBytes), "the file has the wrong length");
  for (int i = 0; i < kScorePositions; ++i) {
    fuzzCheck(same(table()[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]), "the table lost an entry");
    fuzzCheck(same(recordAt(written, i), expected[static_cast<size_t>(i)]), "a written record differs");
  }
  if (original.size() > kTableBytes)
    fuzzCheck(written.compare(kTableBytes, std::string::npos, original, kTableBytes) == 0,
              "bytes after the tenth record changed");
  fuzzCheck(score == 0, "the score was not set back to 0");
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzMachineStart();
  return 0;
}
