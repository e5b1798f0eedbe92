/*
 * Formats a score as one text line, appends it to the league queue under the lock file, logs
 * success or the error code, and then clears stale league temporaries from the queue's directory.
 */
#include "game/league_queue.h"

#include <cstdio>

#include "host/dos/door_log.h"
#include "host/dos/files.h"
#include "files/left_temporaries.h"

std::string leagueQueueLine(int score, const Str255& name, const CalendarDate& date) {
  char head[48];
  std::snprintf(head, sizeof head, "entry 0 %04u-%02u-%02u %d ", static_cast<unsigned>(date.year),
                static_cast<unsigned>(date.month), static_cast<unsigned>(date.day), score);
  std::string line = head;
  for (int i = 0; i < name.length(); ++i) {
    char digits[3];
    // Hex keeps a name with blanks in one field: "AL B" becomes 414C2042. The buffer holds two
    // digits and the terminating zero.
    std::snprintf(digits, sizeof digits, "%02X", name.byteAt(i));
    line += digits;
  }
  return line;
}

namespace {

// The temporaries of league files (LEAGUE.QUE, LEAGUE.DAT, ...) beside the
// queue that a run killed while it wrote one left.
void removeLeftLeagueTemporaries() {
  const std::string queue = hostPath(kLeagueQueueFile);
  const size_t slash = queue.rfind('/');
  // A bare file name gives ".", "/LEAGUE.QUE" gives "/" rather than an empty string, and
  // "/bbs/LEAGUE.QUE" gives "/bbs".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : queue.substr(0, slash);
  const auto ours = [](const std::string& base) { return base.rfind("LEAGUE.", 0) == 0; };
  for (const RemovedTemporary& left : removeLeftTemporaries(dir, ours, kStaleFileSeconds))
    logLeagueTemporaryRemoved(left.path, left.why);
}

}  // namespace

void queueLeagueScore(int score, const Str255& name) {
  if (score <= 0 || name.length() == 0 || !directoryEntryExists(kLeagueFile)) return;
  appendLineDurably(kLeagueQueueFile, kLeagueLockFile, leagueQueueLine(score, name, clockDate()));
  const int error = ioResult();
  if (error == 0) logLeagueScoreQueued(score);
  else logLeagueQueueFailed(error);
  // Runs whether or not the append succeeded, but not when the checks at the top return early.
  removeLeftLeagueTemporaries();
}
