#pragma once
// Temporaries that a killed writer left: a file replaced whole is written
// first to NAME.PID.tmp beside it (PID: the writer's process id), and one
// that is still there once its writer is gone is of no use to anyone.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// How old a temporary or a busy flag may grow before it counts as left by
// a run that died, whatever its process id says: as FTN mailers hold
// their busy flags.
constexpr int64_t kStaleFileSeconds = 12 * 3600;

// Whether process pid may be the one that wrote a file at the time when: it
// runs and began no later (a later process with that id is another).
bool writerMayLive(pid_t pid, time_t when);

// "12 hours", "30 minutes", "45 seconds": a limit as the log names it.
std::string durationText(int64_t seconds);

struct RemovedTemporary {
  std::string path;
  std::string why;  // "its writer, process 123, is gone" or its age
};

// Removes the files NAME.PID.tmp in dir whose NAME ours() accepts and
// whose writer is gone, or that are older than maxAgeSeconds. Returns what
// it removed, and why.
std::vector<RemovedTemporary> removeLeftTemporaries(const std::string& dir,
                                                    const std::function<bool(const std::string&)>& ours,
                                                    int64_t maxAgeSeconds);
