#include "game/scores.h"

#include "base/door_info.h"
#include "game/league_queue.h"
#include "game/play.h"
#include "game/score_records.h"
#include "game/screens.h"
#include "host/dos/door_log.h"
#include "host/dos/files.h"
#include "host/dos/process.h"
#include "term/coded.h"
#include "term/key_input.h"
#include "term/output.h"
#include "term/text_helpers.h"

ScoreEntry scoreTable[kScorePositions + 1];

namespace {

constexpr char kScoreFile[] = "SCORES.DAT";
constexpr int kNameColumnWidth = 25;
static_assert(sizeof(ScoreRecord) == kScoreRecordSize, "records lie end to end in an array");

// A fresh file holds one record of zero bytes: score 0 and an empty name.
// Another node may be creating it at the same moment; the first one's stays.
void createScoreFile() {
  const ScoreRecord empty = {};
  recordCreateWhole(kScoreFile, kScoreRecordSize, &empty, 1);
  ioCheck();
}

void openScoreFile(RecordFile& file) {
  recordOpen(file, kScoreFile, kScoreRecordSize);
  ioCheck();
}

// Reads the positions the file holds; later positions keep their values.
void readTable(RecordFile& file) {
  int32_t records = recordCount(file);
  ioCheck();
  for (int position = 1; position <= kScorePositions && position <= records; ++position) {
    ScoreRecord record;
    recordSeek(file, position - 1);
    ioCheck();
    recordRead(file, &record);
    ioCheck();
    scoreTable[position] = decodeScoreRecord(record);
  }
}

// The ten positions replace the first ten records in one step.
void writeTable(RecordFile& file) {
  ScoreRecord records[kScorePositions];
  for (int position = 1; position <= kScorePositions; ++position)
    records[position - 1] = encodeScoreRecord(scoreTable[position]);
  recordReplace(file, records, kScorePositions);
  ioCheck();
}

// The new entry enters only above the tenth score, rises past every lower
// score above it and stays below the first that is not lower, so that an
// equal score keeps its place. A damaged, unsorted table loses no entry.
// Returns the place it took, or 0.
int insertScore(int16_t newScore, const Str255& name) {
  if (newScore <= scoreTable[kScorePositions].score) return 0;
  int position = kScorePositions;
  while (position > 1 && scoreTable[position - 1].score < newScore) {
    scoreTable[position] = scoreTable[position - 1];
    --position;
  }
  scoreTable[position] = {newScore, name};
  return position;
}

}  // namespace

void loadScores() {
  RecordFile file;
  recordOpen(file, kScoreFile, kScoreRecordSize);
  int error = ioResult();
  if (error == dos_error::kFileNotFound) {
    createScoreFile();
    openScoreFile(file);
  } else if (error != 0) {
    runtimeError(error);
  }
  recordLockShared(file);
  ioCheck();
  readTable(file);
  recordClose(file);
  ioCheck();
}

// Several nodes may share the file: the table is read again under the lock,
// so that scores recorded meanwhile elsewhere are kept.
void recordScore() {
  RecordFile file;
  openScoreFile(file);
  lockScoreFile(file);
  ioCheck();
  readTable(file);
  const int place = insertScore(score, upperCase(doorInfo.userName));
  writeTable(file);
  recordClose(file);
  ioCheck();
  if (score > 0) logScoreSaved(score, place);  // a score of 0 saves nothing
  queueLeagueScore(score, upperCase(doorInfo.userName));
  score = 0;
}

void showScores() {
  doorClearScreen();
  drawScoreFrame();
  for (int position = 1; position <= kScorePositions; ++position) {
    const ScoreEntry& entry = scoreTable[position];
    doorGotoXY(26, 9 + position);
    writeCoded("`B0`%");
    writeOutsideText(padRight(entry.name, kNameColumnWidth, ' '));
    // A damaged file can hold a negative score; it is shown with its sign.
    doorWrite(signedDecimal(entry.score));
  }
  doorGotoXY(39, 21);
  doorReadKey();
  doorClearScreen();
}

Str255 padRight(const Str255& text, int width, char fill) {
  Str255 out = text.substr(0, width);
  while (out.length() < width && out.length() < Str255::kCapacity) out.append(fill);
  return out;
}
