#pragma once
// parrotone-scores' access to a SCORES.DAT: the table read, and changed,
// under the lock the door takes; a damaged file is reported, never changed.

#include <string>

#include "game/scores.h"

struct ScoreBoard {
  ScoreEntry places[kScorePositions + 1];  // places 1-10; 0 unused
};

// A place that holds no game: score 0 and no name.
bool emptyPlace(const ScoreEntry& entry);

// Reads the table of path into board. Returns what is wrong, else empty.
std::string readScoreBoard(const std::string& path, ScoreBoard& board);

enum class Upkeep { Reset, Remove };

// Empties the table (Reset) or removes one place, moving the places below
// it up (Remove): under the lock, after copying the file to path + ".bak".
// board is the table as written. Returns what is wrong, else empty.
std::string changeScoreBoard(const std::string& path, Upkeep upkeep, int place, ScoreBoard& board);

// The backup that a change leaves beside the file.
std::string backupPath(const std::string& path);
