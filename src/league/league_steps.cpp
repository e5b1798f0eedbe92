/*
 * Keeps one observer for the whole process and hands each announced step to it; nullptr silences
 * the announcements.
 */
#include "league/league_steps.h"

namespace {
LeagueStepObserver observer = nullptr;
}  // namespace

void setLeagueStepObserver(LeagueStepObserver newObserver) { observer = newObserver; }

void leagueStepDone(const char* step) {
  if (observer) observer(step);
}
