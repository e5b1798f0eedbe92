#include "scoreboard/score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/durable_file.h"
#include "game/score_records.h"

namespace {

// The lock of the door's own score code: a table read under it is the
// table the next door reads.
std::string holdTableLock(RecordFile& file) {
  lockScoreFile(file);
  return ioResult() == 0 ? "" : "cannot take the lock of the table";
}

std::string damaged(const std::string& path, const std::string& why) {
  return path + " is damaged (" + why + "); it was not changed";
}

// Whole records only, at least one: the door's file never ends inside a
// record and never is empty.
std::string checkLength(const std::string& path, int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return path + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return path + ": not a file";
  if (st.st_size == 0) return damaged(path, "it is empty");
  if (st.st_size % kScoreRecordSize != 0)
    return damaged(path, std::to_string(st.st_size) + " bytes is not a whole number of " +
                             std::to_string(kScoreRecordSize) + "-byte records");
  return {};
}

std::string readPlaces(RecordFile& file, ScoreBoard& board) {
  const int32_t records = recordCount(file);
  for (int place = 1; place <= kScorePositions; ++place) {
    board.places[place] = ScoreEntry{};
    if (place > records) continue;
    ScoreRecord record;
    recordSeek(file, place - 1);
    recordRead(file, &record);
    board.places[place] = decodeScoreRecord(record);
  }
  return ioResult() == 0 ? "" : "cannot read the table";
}

// The door keeps scores of 0 or more, best first, each with a name.
std::string checkPlaces(const std::string& path, const ScoreBoard& board) {
  for (int place = 1; place <= kScorePositions; ++place) {
    const ScoreEntry& entry = board.places[place];
    const std::string at = "place " + std::to_string(place);
    if (entry.score < 0) return damaged(path, at + " holds the score " + std::to_string(entry.score));
    if (entry.score > 0 && entry.name.length() == 0) return damaged(path, at + " has a score and no name");
    if (place > 1 && entry.score > board.places[place - 1].score)
      return damaged(path, at + " scores above place " + std::to_string(place - 1));
  }
  return {};
}

std::string applyUpkeep(Upkeep upkeep, int place, ScoreBoard& board) {
  if (upkeep == Upkeep::Reset) {
    for (int p = 1; p <= kScorePositions; ++p) board.places[p] = ScoreEntry{};
    return {};
  }
  if (place < 1 || place > kScorePositions) return "there is no place " + std::to_string(place);
  if (emptyPlace(board.places[place])) return "place " + std::to_string(place) + " is empty; nothing was changed";
  for (int p = place; p < kScorePositions; ++p) board.places[p] = board.places[p + 1];
  board.places[kScorePositions] = ScoreEntry{};
  return {};
}

// The backup, like the table, is replaced whole or not at all.
std::string copyToBackup(const std::string& path, int fd) {
  std::string bytes;
  char buffer[4096];
  off_t at = 0;
  for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, at)) != 0; at += n) {
    if (n < 0) return path + ": " + std::strerror(errno);
    bytes.append(buffer, static_cast<size_t>(n));
  }
  const int error = writeFileWhole(backupPath(path), bytes);
  if (error == 0) return {};
  return backupPath(path) + ": " + std::strerror(error) + "; the table was not changed";
}

// As the door writes it: the ten places replace the first ten records in
// one step, whatever lies past them stays.
std::string writePlaces(RecordFile& file, const ScoreBoard& board) {
  ScoreRecord records[kScorePositions];
  for (int place = 1; place <= kScorePositions; ++place) records[place - 1] = encodeScoreRecord(board.places[place]);
  recordReplace(file, records, kScorePositions);
  const int error = ioResult();
  return error == 0 ? "" : "cannot write the table (DOS error " + std::to_string(error) + "); it was not changed";
}

// Opens path, takes the lock, reads and checks the table; with a change,
// applies it and writes it back. The lock goes with the close.
std::string underLock(const std::string& path, const Upkeep* upkeep, int place, ScoreBoard& board) {
  int fd = open(path.c_str(), (upkeep ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return path + ": " + std::strerror(errno);
  RecordFile file{fd, static_cast<uint16_t>(kScoreRecordSize), path};
  std::string error = holdTableLock(file);  // on the file the name names by then: file.fd from here on
  if (error.empty()) error = checkLength(path, file.fd);
  if (error.empty()) error = readPlaces(file, board);
  if (error.empty()) error = checkPlaces(path, board);
  if (error.empty() && upkeep) error = applyUpkeep(*upkeep, place, board);
  if (error.empty() && upkeep) error = copyToBackup(path, file.fd);
  if (error.empty() && upkeep) error = writePlaces(file, board);
  recordClose(file);
  if (ioResult() != 0 && error.empty()) error = path + ": cannot be closed";
  return error;
}

}  // namespace

bool emptyPlace(const ScoreEntry& entry) { return entry.score == 0 && entry.name.length() == 0; }

std::string readScoreBoard(const std::string& path, ScoreBoard& board) {
  return underLock(path, nullptr, 0, board);
}

std::string changeScoreBoard(const std::string& path, Upkeep upkeep, int place, ScoreBoard& board) {
  return underLock(path, &upkeep, place, board);
}

std::string backupPath(const std::string& path) { return path + ".bak"; }
