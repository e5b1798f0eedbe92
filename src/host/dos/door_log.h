#pragma once
// The door log and the errors that reach the sysop without a console.
//
// The log appends one line per event to a descriptor the host opened with
// O_APPEND, so that many nodes can share one file: an ISO 8601 local time,
// the program and its process id, and the event. Every event's text is
// made here; the rooms above call one function per event. Texts of the
// door (CP437) are written as UTF-8. Without a log nothing is written.

#include <string>
#include <string_view>

#include "base/str255.h"

// The log's descriptor, or -1 for none.
void doorLogUse(int fd);
// How reports are written: UTF-8 lines ending in LF, or, where a BBS shows
// standard error to the caller, the caller's character set and CR LF.
struct ReportForm {
  bool cp437 = false;
  bool crLf = false;
};
// CP437 text in that form; each "\n" ends a line.
std::string reportText(std::string_view cp437, ReportForm form);
// Where errors for the sysop go while no sysop console is shown (standard
// error, unless that is the caller's line), or -1 for nowhere.
void sysopReportUse(int fd, ReportForm form = {});

// Without a log, the errors below (start-up, host failure, run-time) also
// go to the system log, where a sysop finds them when nobody reads the
// door's standard error.

// An error that ends the door before it runs: two BELs and the text (CP437)
// on the local console, the text alone on the report descriptor when no
// console is shown, and "start-up error" in the log, followed there by the
// host path it concerns when one is given.
void sysopError(const std::string& text, const std::string& hostPathLookedFor = {});
// What the host writes on standard error when it cannot start: the log's
// copy.
void logHostFailure(const std::string& text);
// A run-time error: the meaning of its number and the file it happened on
// (empty when none). The log's line comes as the error happens; the report
// ("Runtime error N at SSSS:OOOO.") and the meaning go on the local console
// after the exit procedure, and on the report descriptor when no console is
// shown.
void logRuntimeError(int code, const Str255& file);
void reportRuntimeError(int code, const Str255& report, const Str255& file);

// The host has started: the version and the whole command line.
void logStart(int argc, char** argv);
// The door has started its call: the drop file read (empty on a local
// logon), the caller, and the port's line with its peer.
void logCall(const Str255& dropFile);

enum class DoorEvent {
  CallerHungUp,   // the carrier went down
  HangUpSignal,   // SIGHUP: the caller is gone
  TimeUsedUp,
  Inactivity,
  SysopEnded,     // F9
  ChatEntered,
  ChatLeft,
  ShellEntered,
  ShellLeft,
};
void logEvent(DoorEvent event);
// A termination signal other than SIGHUP ends the door.
void logSignal(int sig);
// A file written in place, which a crash or a full disk while it is
// written can tear: its path and why it could not be replaced whole.
void logWrittenInPlace(const std::string& path, const char* why);
// A choice the door made about the call that the sysop should know of,
// such as a named line taking a call the drop file gave no port for (CP437).
void logNotice(const Str255& text);
// A score recorded in the table: its place 1-10, or 0 below the tenth.
void logScoreSaved(int score, int place);
// A score queued for the league, or the queue's DOS error when it could
// not be written (the score then stays out of the league).
void logLeagueScoreQueued(int score);
void logLeagueQueueFailed(int code);
// A league file's temporary that a killed run left, removed: why.
void logLeagueTemporaryRemoved(const std::string& path, const std::string& why);
// The end: the exit code and the caller's minutes online (-1: no call).
void logEnd(int exitCode, int minutesOnline);
