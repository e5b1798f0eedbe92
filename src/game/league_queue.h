#pragma once
// A recorded score joins the league queue LEAGUE.QUE when the league file
// LEAGUE.CFG lies beside SCORES.DAT, for parrotone-league send to carry to
// the league's hub. Without the league file nothing is written.
//
// The queue is a text file of lines; the door appends one line per score:
//   entry 0 YYYY-MM-DD SCORE NAME
// 0 says that no packet holds the entry yet; NAME is the caller's name
// (code page 437) in hexadecimal digits, two per byte.

#include <string>

#include "base/str255.h"
#include "host/pc/clock.h"

inline constexpr char kLeagueFile[] = "LEAGUE.CFG";
inline constexpr char kLeagueQueueFile[] = "LEAGUE.QUE";
inline constexpr char kLeagueLockFile[] = "LEAGUE.LCK";

std::string leagueQueueLine(int score, const Str255& name, const CalendarDate& date);

// Queues a score above 0 under the league's lock file. A queue that cannot
// be written costs the league the score, never the game: the door log says
// so and the game goes on.
void queueLeagueScore(int score, const Str255& name);
