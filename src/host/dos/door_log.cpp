/*
 * Turns the door's events, errors and call details into single log lines, and shows errors to the
 * sysop. The log functions build a text and pass it to logLine, or to logError when it must
 * survive the lack of a log. Texts from the program are CP437 and are converted to UTF-8 for the
 * log, while host paths go in as they are. Errors for the sysop also go to the console and, when
 * no terminal shows that, to the report descriptor. doorLogUse and sysopReportUse set the two
 * descriptors; until then, output meant for them is dropped.
 */
#include "host/dos/door_log.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/cp437_glyphs.h"
#include "base/door_info.h"
#include "base/program_version.h"
#include "files/log_timestamp.h"
#include "files/write_all.h"
#include "host/dos/files.h"
#include "host/pc/backend.h"
#include "host/pc/console.h"
#include "host/pc/serial_ports.h"

namespace {

// -1 means no log: ordinary lines are dropped, errors go to the system log.
int logFd = -1;
int reportFd = -1;
ReportForm reportForm;

std::string utf8Of(std::string_view cp437) {
  std::string out;
  char glyph[3];
  // One CP437 character becomes up to three bytes, and the returned count says how many of them to
  // append.
  for (char c : cp437) out.append(glyph, static_cast<size_t>(cp437ToUtf8(static_cast<uint8_t>(c), glyph)));
  return out;
}

std::string utf8Of(const Str255& cp437) { return utf8Of(cp437.view()); }
std::string utf8Of(const std::string& cp437) { return utf8Of(std::string_view(cp437)); }

// A command-line argument as the log shows it: control characters as "?",
// quoted when it holds a blank or is empty.
std::string shownArgument(const char* arg) {
  std::string shown;
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and would count
  // as control characters.
  for (const char* p = arg; *p; ++p) shown += (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) ? '?' : *p;
  if (shown.empty() || shown.find(' ') != std::string::npos) shown = "'" + shown + "'";
  return shown;
}

// One line, written with one write() so that lines of nodes sharing the
// file do not mix.
void logLine(const std::string& event) {
  if (logFd < 0) return;
  const std::string line = logTimestamp() + " parrotone[" + std::to_string(getpid()) + "]: " + event + "\n";
  writeAll(logFd, line.data(), line.size());
}

// An error's log line, and without a log its copy in the system log.
void logError(const std::string& event) {
  // Without a log this returns without writing, so an event goes to one of the two logs, not both.
  logLine(event);
  if (logFd < 0) backend().systemLog(event);
}

// The sysop sees the text here only while no console shows the local
// screen; a report that the log already puts on the same stream is left out.
void reportWithoutConsole(const std::string& cp437) {
  if (reportFd < 0 || reportFd == logFd || backend().consoleIsTerminal()) return;
  const std::string line = reportText(cp437 + "\n", reportForm);
  writeAll(reportFd, line.data(), line.size());
}

// "5 access denied, file SCORES.DAT" (CP437, as the file's name is).
Str255 runtimeErrorMeaning(int code, const Str255& file) {
  Str255 meaning = Str255(std::to_string(code)) + " " + dosErrorMeaning(code);
  if (!file.empty()) meaning += Str255(", file ") + file;
  return meaning;
}

void conWriteLong(const std::string& cp437) {
  for (char c : cp437) conWriteChar(c);
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

const char* eventText(DoorEvent event) {
  switch (event) {
    case DoorEvent::CallerHungUp: return "caller hung up: carrier lost";
    case DoorEvent::HangUpSignal: return "caller gone: SIGHUP";
    case DoorEvent::TimeUsedUp: return "caller's time used up";
    case DoorEvent::Inactivity: return "inactivity: no key for 3 minutes";
    case DoorEvent::SysopEnded: return "sysop ended the door (F9)";
    case DoorEvent::ChatEntered: return "chat entered";
    case DoorEvent::ChatLeft: return "chat left";
    case DoorEvent::ShellEntered: return "shell entered";
    case DoorEvent::ShellLeft: return "shell left";
  }
  // Reached only by a value outside the cases above; leaving out a default lets the compiler warn
  // about an event without a text.
  return "event";
}

}  // namespace

// The descriptor is only borrowed: nothing here closes it, and -1 turns the log off.
void doorLogUse(int fd) { logFd = fd; }

std::string reportText(std::string_view cp437, ReportForm form) {
  std::string out;
  for (char c : cp437) {
    if (c == '\n' && form.crLf) out += '\r';
    // ASCII, line feeds included, passes unchanged in either form. With crLf set and cp437 not,
    // byte 0x82 followed by a line feed comes out as the UTF-8 for é, then CR LF.
    if (form.cp437 || static_cast<uint8_t>(c) < 0x80) out += c;
    else out += utf8Of(std::string_view(&c, 1));
  }
  return out;
}

void sysopReportUse(int fd, ReportForm form) {
  reportFd = fd;
  reportForm = form;
}

void sysopError(const std::string& text, const std::string& hostPathLookedFor) {
  conWrite("\a\a");
  conWriteLong(text);
  conWrite("\r\n");
  reportWithoutConsole(text);
  // The console and the report took the CP437 text above; only the log's copy is converted. The
  // path looked for is a host path, so it is added without conversion.
  std::string event = "start-up error: " + utf8Of(text);
  if (!hostPathLookedFor.empty()) event += " (looked for " + hostPathLookedFor + ")";
  logError(event);
}

// Takes host text, not CP437: bytes from 0x80 up are logged unconverted.
void logHostFailure(const std::string& text) { logError("start-up error: " + text); }

void logRuntimeError(int code, const Str255& file) {
  logError("runtime error " + utf8Of(runtimeErrorMeaning(code, file)));
}

// Shows the error but does not log it; that is left to logRuntimeError. The console gets the
// meaning on a line of its own, as in "(5 access denied, file SCORES.DAT)", the report descriptor
// gets both parts on one line.
void reportRuntimeError(int code, const Str255& report, const Str255& file) {
  conWrite(report);
  conWrite("\r\n(");
  conWriteLong(runtimeErrorMeaning(code, file).str());
  conWrite(")");
  reportWithoutConsole(report.str() + " (" + runtimeErrorMeaning(code, file).str() + ")");
}

void logStart(int argc, char** argv) {
  std::string line = "start: " + std::string(kProgramName) + " " + std::to_string(kVersionMajor) + "." +
                     std::to_string(kVersionMinor) + ", arguments:";
  // Starts at 1, since argv[0] is the program's own name.
  for (int i = 1; i < argc; ++i) line += " " + shownArgument(argv[i]);
  logLine(line);
}

void logCall(const Str255& dropFile) {
  std::string line = "call: " + utf8Of(doorInfo.userName) + " on node " + std::to_string(doorInfo.node);
  // The line grows from the general to the particular and is written as soon as nothing more
  // applies: no drop file means a local logon, a drop file without a remote call a local call, and
  // only a remote call goes on to the port.
  if (dropFile.empty()) return logLine(line + ", local logon");
  line += ", drop file " + utf8Of(dropFile);
  if (!isRemoteCall()) return logLine(line + ", local call");
  line += ", " + std::to_string(doorInfo.baudRate) + " bps on COM" + std::to_string(doorInfo.comPort);
  // Without an open line for the port, the entry ends at the COM number; label, peer and charset
  // reason are each left out when empty.
  if (const Line* port = serialPortLine(doorInfo.comPort)) {
    if (!port->label.empty()) line += ", line " + port->label;
    if (const std::string peer = port->peerAddress(); !peer.empty()) line += " from " + peer;
    if (const std::string reason = port->charsetReason(); !reason.empty()) line += ", " + reason;
  }
  logLine(line);
}

void logEvent(DoorEvent event) { logLine(eventText(event)); }

void logSignal(int sig) { logLine(std::string(signalName(sig)) + " ends the door"); }

void logWrittenInPlace(const std::string& path, const char* why) {
  logLine("not crash-safe: " + path + " is written in place, since " + why);
}

void logNotice(const Str255& text) { logLine("notice: " + utf8Of(text)); }

void logScoreSaved(int score, int place) {
  // A place of 0 or less means that the score missed the list: 1200 with place 3 gives "score
  // saved: 1200, place 3", with place 0 "score saved: 1200, below the tenth place".
  logLine("score saved: " + std::to_string(score) +
          (place > 0 ? ", place " + std::to_string(place) : std::string(", below the tenth place")));
}

void logLeagueScoreQueued(int score) { logLine("league: score " + std::to_string(score) + " queued"); }

void logLeagueQueueFailed(int code) {
  logLine("league: the score was not queued: " + std::string(dosErrorMeaning(code)) + " (error " +
          std::to_string(code) + ")");
}

void logLeagueTemporaryRemoved(const std::string& path, const std::string& why) {
  logLine("league: removed " + path + ", left by a run that did not finish: " + why);
}

void logEnd(int exitCode, int minutesOnline) {
  std::string line = "end: exit code " + std::to_string(exitCode);
  // A negative count means that the time is not known and leaves it out; 0 is still shown, as "0
  // min online".
  if (minutesOnline >= 0) line += ", " + std::to_string(minutesOnline) + " min online";
  logLine(line);
}
