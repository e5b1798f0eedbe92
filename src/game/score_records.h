#pragma once
// SCORES.DAT's 258-byte records, and the lock under which its table is read
// and written back. The door and parrotone-scores share both.

#include <cstdint>

#include "game/scores.h"
#include "host/dos/files.h"

struct ScoreRecord {
  uint8_t bytes[kScoreRecordSize];
};

ScoreEntry decodeScoreRecord(const ScoreRecord& record);
ScoreRecord encodeScoreRecord(const ScoreEntry& entry);

// Holds the table's lock on an open SCORES.DAT until the file is closed,
// so that a table read under it is the one written back.
void lockScoreFile(RecordFile& file);
