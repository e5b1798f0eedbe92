/*
 * Works out where the mailer looks for a node's files and adds a packet to the node's list there.
 * The reference file and the busy flag share one stem, so both lie in the same directory, which
 * has to exist before the flag can be taken. Attaching then goes in a fixed order: take the flag,
 * read the list, append if the file isn't named yet, release the flag.
 */
#include "league/outbound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/durable_file.h"
#include "league/busy_flag.h"
#include "league/league_steps.h"

namespace {

// Four digits with leading zeros for values up to 65535: net 250 gives 00fa.
std::string hex4(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// The zone is in hexadecimal too, with three digits: zone 21 gives the suffix .015.
std::string zoneDirectory(const LeagueSettings& s, const FtnAddress& to) {
  if (to.zone == s.outboundZone) return s.outbound;
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".%03x", to.zone);
  return s.outbound + suffix;
}

// The directory of the node's files, and their name without its extension.
std::string nodeFilesStem(const LeagueSettings& s, const FtnAddress& to) {
  const std::string node = zoneDirectory(s, to) + "/" + hex4(to.net) + hex4(to.node);
  return to.point == 0 ? node : node + ".pnt/0000" + hex4(to.point);
}

std::string makeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return {};
  return path + ": " + std::strerror(errno);
}

// The main outbound is never created, so a wrong path in the settings shows up as an error instead
// of as a new directory. The zone's directory comes before the .pnt one inside it, since mkdir
// makes a single level.
std::string makeNodeDirectories(const LeagueSettings& s, const FtnAddress& to) {
  struct stat st;
  if (stat(s.outbound.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return s.outbound + ": the outbound is missing";
  std::string error = makeDirectory(zoneDirectory(s, to));
  if (error.empty() && to.point != 0)
    error = makeDirectory(zoneDirectory(s, to) + "/" + hex4(to.net) + hex4(to.node) + ".pnt");
  return error;
}

// Compares whole lines after taking off a carriage return and one leading mark, so "^/spool/a.lgp"
// matches /spool/a.lgp, but /spool/a.lgp.1 does not. A last line without a line end counts as
// well.
bool listsFile(const std::string& reference, const std::string& file) {
  size_t start = 0;
  while (start < reference.size()) {
    size_t end = reference.find('\n', start);
    if (end == std::string::npos) end = reference.size();
    std::string line = reference.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && std::strchr("^#~!-@", line[0])) line.erase(0, 1);
    if (line == file) return true;
  }
  return false;
}

std::string appendLine(const std::string& path, const std::string& line) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return path + ": " + std::strerror(errno);
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fsync(fd) == 0;
  // Saved at once, because close may change errno before the message is made.
  const int err = errno;
  close(fd);
  return written ? syncDirectoryOf(path) : path + ": " + std::strerror(err);
}

}  // namespace

std::string referenceFilePath(const LeagueSettings& s, const FtnAddress& to) {
  return nodeFilesStem(s, to) + (s.flavour == Flavour::Crash ? ".clo" : ".flo");
}

std::string busyFlagPath(const LeagueSettings& s, const FtnAddress& to) { return nodeFilesStem(s, to) + ".bsy"; }

// The outcome means something only when the returned text is empty. A node that is busy is not an
// error: the text is empty and the outcome is Busy, so a caller must look at both to know whether
// the file is listed.
std::string attachForNode(const LeagueSettings& s, const FtnAddress& to, const std::string& file,
                          AttachOutcome& outcome, std::vector<std::string>& notes) {
  std::string error = makeNodeDirectories(s, to);
  if (!error.empty()) return error;
  const std::string busy = busyFlagPath(s, to);
  FlagOutcome flag;
  error = takeBusyFlag(busy, s.staleBusySeconds, flag, notes);
  outcome = AttachOutcome::Busy;
  if (!error.empty() || flag == FlagOutcome::Busy) return error;
  leagueStepDone("busy flag taken");
  const std::string reference = referenceFilePath(s, to);
  std::string listed;
  // Read under the flag, so that a mailer that honours it can't change the list between this look
  // and the append.
  error = readWholeFile(reference, listed, true);
  outcome = AttachOutcome::AlreadyListed;
  if (error.empty() && !listsFile(listed, file)) {
    error = appendLine(reference, "^" + file + "\n");
    outcome = AttachOutcome::Attached;
  }
  // Reached after a failed read or append as well, so an error here does not leave the node
  // locked.
  releaseBusyFlag(busy);
  if (error.empty() && outcome == AttachOutcome::Attached) leagueStepDone("packet attached");
  return error;
}
