#pragma once
// Shared set-ups for the game's tests: a local logon, SCORES.DAT contents,
// the digits a game will draw, and screens as text.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/scenario.h"

struct ScoreLine {
  int16_t score;
  std::string name;
  bool operator==(const ScoreLine&) const = default;
};
inline void PrintTo(const ScoreLine& line, std::ostream* out) { *out << line.score << " \"" << line.name << "\""; }

// The whole program on a local logon by the given player, who types the
// name at once and a key for the version screen's pause at 1 s.
Scenario localLogon(const std::string& player = "night owl");
// Adds keys, one every stepMs from atMs on.
void typeKeys(Scenario& s, int64_t atMs, const std::string& keys, int64_t stepMs = 100);

// SCORES.DAT bytes: one 258-byte record per line, filler bytes as given.
std::string scoreFile(const std::vector<ScoreLine>& lines, char filler = '\0');
std::vector<ScoreLine> readScoreFile(const std::string& bytes);

// The digits 1-9, level by level, that the game of gameOnly(player) draws
// when the run starts at 12:00:startSecond: a run that starts the same way
// reads the same virtual clock to seed the generator.
std::vector<int> digitsOfGame(const std::string& player, int count, int startSecond = 0);
// The answers to the first levels of a game: 1, 1 2, 1 2 3, ...
std::string answersThrough(const std::vector<int>& digits, int levels);

// Inside a run: a local call by the player, started now, on the door's
// window of rows 1-23, as start-up leaves it.
void startLocalCall(const std::string& player, int16_t minutesAllowed = 60);

// A game played directly from the scenario's start, by the named player.
Scenario gameOnly(const std::string& player, int16_t minutesAllowed = 60);

// Row y as readable text (CP437 box and block characters as UTF-8).
std::string screenText(const Screen& screen);
