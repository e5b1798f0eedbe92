/*
 * Converts score entries to and from fixed records: the score's low byte, its high byte, the
 * name's length, then the name. A 255-character name fills the record exactly, 3 + 255 = 258.
 */
#include "game/score_records.h"

namespace {
constexpr int kNameOffset = 3;
}  // namespace

ScoreEntry decodeScoreRecord(const ScoreRecord& record) {
  ScoreEntry entry;
  // Bytes 2C 01 give 300; FF FF gives -1.
  entry.score = static_cast<int16_t>(record.bytes[0] | (record.bytes[1] << 8));
  int length = record.bytes[2];
  for (int i = 0; i < length; ++i) entry.name.append(static_cast<char>(record.bytes[kNameOffset + i]));
  return entry;
}

ScoreRecord encodeScoreRecord(const ScoreEntry& entry) {
  // Zeroed first, so the bytes after a short name are 0.
  ScoreRecord record = {};
  uint16_t bits = static_cast<uint16_t>(entry.score);
  record.bytes[0] = static_cast<uint8_t>(bits & 0xFF);
  record.bytes[1] = static_cast<uint8_t>(bits >> 8);
  record.bytes[2] = static_cast<uint8_t>(entry.name.length());
  for (int i = 0; i < entry.name.length(); ++i) record.bytes[kNameOffset + i] = entry.name.byteAt(i);
  return record;
}

void lockScoreFile(RecordFile& file) { recordLock(file); }
