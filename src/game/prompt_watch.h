#pragma once
// The watchdogs of a key wait, for prompts that poll for a key instead of
// waiting in doorReadKey: loss of carrier, the inactivity limit and the time
// limit end the program with the same messages and pauses.

#include <cstdint>

struct PromptWatch {
  int32_t periodStart = 0;  // seconds since midnight
  int idlePeriods = 0;
};

// Starts the inactivity count at the beginning of a prompt.
void promptWatchStart(PromptWatch& watch);
// One step of the prompt's polling; may end the program.
void promptWatchCheck(PromptWatch& watch);
