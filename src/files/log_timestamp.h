#pragma once
// The time at the start of every log line the programs write.

#include <string>

// "2026-12-21T12:00:00+01:00": the local time now with its offset from
// UTC, as log lines begin; with milliseconds "2026-12-21T12:00:00.250+01:00".
std::string logTimestamp(bool milliseconds = false);
