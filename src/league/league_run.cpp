/*
 * Provides the steps that send and toss share. Between startLeagueRun and endLeagueRun,
 * spoolPacket stores signed packets in one directory per node, and attachSpooledPackets then
 * offers every stored packet to the mailer's outbound. Because the two are separate, a packet for
 * a busy node, or one left by a killed run, stays on disk for a later run. sendTableIfChanged uses
 * the same path for the hub's table.
 */
#include "league/league_run.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "league/league_steps.h"
#include "league/outbound.h"
#include "league/signing.h"

namespace {

// A directory that is there already counts as success, so callers need not check first.
std::string makeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return {};
  return path + ": " + std::strerror(errno);
}

// The names in dir, sorted; a missing directory has none.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  // readdir promises no order; sorting makes nodes and packets come in the same order each run.
  std::sort(names.begin(), names.end());
  return names;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string attachOne(const LeagueRun& run, const FtnAddress& to, const std::string& file) {
  AttachOutcome outcome;
  std::vector<std::string> notes;
  const std::string error = attachForNode(run.settings, to, file, outcome, notes);
  // Logged before the error is looked at, so notes from a failed attempt are kept too.
  for (const std::string& note : notes) logLeague(run.log, note);
  if (!error.empty()) return error;
  const std::string name = file.substr(file.rfind('/') + 1);
  // A busy node is no error, so the loop in attachSpooledPackets goes on to the other packets.
  // Other outcomes pass without a log line.
  if (outcome == AttachOutcome::Attached)
    logLeague(run.log, "attached " + name + " for " + ftnText(to) + " in " + referenceFilePath(run.settings, to));
  else if (outcome == AttachOutcome::Busy)
    logLeague(run.log, "the outbound of " + ftnText(to) + " is busy (" + busyFlagPath(run.settings, to) + "); " +
                           name + " is attached next time");
  return {};
}

// Searching backwards from position 0 can match only there, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// What killed runs left half written: the league's files' temporaries, and
// those of the packets spooled or set aside.
void removeLeftTemporariesOfRuns(const LeagueRun& run) {
  const LeagueSettings& s = run.settings;
  // The league's directory also holds files that are not the league's, such as SCORES.DAT, so only
  // names beginning with "LEAGUE." qualify there. The directories for bad and spooled packets take
  // any name.
  std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> places = {
      {s.dir, [](const std::string& base) { return startsWith(base, "LEAGUE."); }},
      {s.path(kBadDirName), [](const std::string&) { return true; }}};
  for (const std::string& stem : namesIn(s.path(kSpoolDirName)))
    places.push_back({s.path(kSpoolDirName) + "/" + stem, [](const std::string&) { return true; }});
  for (const auto& [dir, ours] : places)
    for (const RemovedTemporary& left : removeLeftTemporaries(dir, ours, s.staleBusySeconds))
      logLeague(run.log, "removed " + left.path + ", left by a run that did not finish: " + left.why);
}

}  // namespace

std::string startLeagueRun(const std::string& dir, LeagueRun& run) {
  if (!signingReady()) return "libsodium cannot start";
  std::string error = readLeagueFile(dir, run.settings);
  if (error.empty()) error = loadSecretKey(run.settings, run.secretKey);
  if (error.empty()) error = openLeagueLog(run.settings.logFile, run.log);
  if (error.empty()) error = takeLockFile(run.settings.path(kLockFileName), run.lock);
  // Waits for the lock, so that it does not clean up while another run is at work.
  if (error.empty()) removeLeftTemporariesOfRuns(run);
  return error;
}

void endLeagueRun(LeagueRun& run) {
  releaseLockFile(run.lock);
  closeLeagueLog(run.log);
}

std::string spoolPacket(const LeagueRun& run, const FtnAddress& to, const Packet& packet) {
  const std::string spool = run.settings.path(kSpoolDirName);
  const std::string dir = spool + "/" + ftnFileStem(to);
  // mkdir makes one level at a time, so the spool comes before the node's directory in it.
  std::string error = makeDirectory(spool);
  if (error.empty()) error = makeDirectory(dir);
  if (error.empty()) error = replaceWholeFile(dir + "/" + packetFileName(packet), packetBytes(packet, run.secretKey));
  if (error.empty()) leagueStepDone("packet written");
  return error;
}

std::string attachSpooledPackets(const LeagueRun& run) {
  const std::string spool = run.settings.path(kSpoolDirName);
  for (const std::string& stem : namesIn(spool)) {
    const auto to = parseFtnFileStem(stem);
    // A name that is no node's stem is passed over, as there is no address to attach for.
    if (!to) continue;
    for (const std::string& name : namesIn(spool + "/" + stem)) {
      // Leaves out whatever else lies there, such as a temporary file of an unfinished write.
      if (!endsWith(name, ".lgp")) continue;
      const std::string error = attachOne(run, *to, spool + "/" + stem + "/" + name);
      if (!error.empty()) return error;
    }
  }
  return {};
}

std::string sendTableIfChanged(LeagueRun& run, LeagueTable& table) {
  if (!table.tableChanged) return {};
  const LeagueSettings& s = run.settings;
  // The next number is used here but stored only after the loop. With tablesSent at 4 the packets
  // carry 5; if one cannot be spooled, tablesSent stays 4 and tableChanged stays true, so the
  // number is not used up.
  Packet packet{s.league, PacketKind::Table, s.address, s.bbs, table.tablesSent + 1, table.entries};
  for (const LeagueMember& member : s.members) {
    // The hub may be listed among its own members and needs no packet from itself.
    if (member.address == s.address) continue;
    const std::string error = spoolPacket(run, member.address, packet);
    if (!error.empty()) return error;
  }
  table.tablesSent = packet.sequence;
  table.tableChanged = false;
  std::string error = writeLeagueTable(s.path(kTableFileName), table);
  if (!error.empty()) return error;
  logLeague(run.log, "table " + std::to_string(packet.sequence) + " (" + std::to_string(packet.entries.size()) +
                         " entries) written for the members");
  return {};
}

std::string readRunTable(const LeagueRun& run, LeagueTable& table) {
  const std::string error = readLeagueTable(run.settings.path(kTableFileName), table);
  // A table that names no league yet takes the run's. One that names another league is refused
  // below, so scores of two leagues do not mix.
  if (error.empty() && table.league.empty()) table.league = run.settings.league;
  if (error.empty() && table.league != run.settings.league)
    return std::string(kTableFileName) + " is the table of the league " + table.league + ", not " +
           run.settings.league;
  return error;
}
