#pragma once
// The high-score table as a bulletin: CP437 with ANSI colours for a BBS's
// bulletin menu, plain text, or JSON. Empty places are left out.

#include <string>

#include "scoreboard/score_file.h"

enum class BulletinFormat { Ansi, Text, Json };

std::string bulletin(const ScoreBoard& board, BulletinFormat format);
