#pragma once
// Each lasting step of send and toss (a file replaced, moved or removed)
// is announced here, after it is done. Nothing listens unless an observer
// is set; a test that kills the tosser at each step in turn sets one.

using LeagueStepObserver = void (*)(const char* step);

void setLeagueStepObserver(LeagueStepObserver observer);
void leagueStepDone(const char* step);
