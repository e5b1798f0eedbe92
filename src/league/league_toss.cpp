/*
 * Takes the packet files out of the inbound one by one: each is read, judged against the settings
 * and the table, then merged, removed as a repeat or moved aside. The Judgement carries the
 * verdict together with the packet and digest that the later steps use. One table is read at the
 * start and shared by the whole run, so a packet is judged against what the packets before it
 * left. A bad packet does not stop the run, but a failed file operation does, and the files not
 * yet reached stay for the next run.
 */
#include "league/league_toss.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "league/league_steps.h"
#include "league/signing.h"

namespace {

// AlreadyMerged is kept apart from Bad because a repeat is harmless and is deleted, while a bad
// packet is kept in its own directory.
enum class Verdict { Merge, AlreadyMerged, Bad };

// The reason is filled only for Bad, and bad() leaves packet and digest empty, so they may be used
// only with the other two verdicts.
struct Judgement {
  Verdict verdict = Verdict::Bad;
  std::string why;
  Packet packet;
  std::string digest;
};

Judgement bad(const std::string& why) { return {Verdict::Bad, why, {}, {}}; }

// A directory that can't be opened counts as an empty one. Sorting puts one sender's packets in
// sequence order, as their numbers are padded with zeros: 0000000009 comes before 0000000010.
// Without it the hub could meet 10 first and refuse it as a gap.
std::vector<std::string> packetNames(const std::string& inbound) {
  std::vector<std::string> names;
  DIR* listing = opendir(inbound.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing))
    if (looksLikePacketFile(entry->d_name)) names.push_back(entry->d_name);
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// The file's bytes, reading no more than one byte past the largest packet.
// Returns why it cannot be read (a link, a directory, no permission), else
// empty.
std::string readAtMost(const std::string& path, std::string& bytes) {
  bytes.clear();
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting for a writer on
  // a named pipe, which the plain file test below then turns away.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "not a plain file";
  }
  // The one byte more is what shows an oversize file: a packet of exactly 262144 bytes passes,
  // while a larger file gives 262145 bytes here and judge refuses it without the rest being read.
  std::string buffer(kMostPacketBytes + 1, '\0');
  size_t got = 0;
  for (ssize_t n; got < buffer.size() && (n = read(fd, buffer.data() + got, buffer.size() - got)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  buffer.resize(got);
  bytes = buffer;
  return {};
}

// Whose key signs a packet from this sender: the hub knows its members',
// a member the hub's.
const std::string* senderKey(const LeagueSettings& s, const FtnAddress& from) {
  if (!s.isHub()) return from == s.hub ? &s.hubKey : nullptr;
  const LeagueMember* member = s.member(from);
  // A hub that is listed among its own members gets no key here, so a packet that names the hub
  // itself as sender is refused as from an unknown sender.
  return member && member->address != s.address ? &member->publicKey : nullptr;
}

// A sender's packets follow one another by sequence number. The hub's
// tables each hold the whole table, so a member takes a later one even
// when one before it never came.
Judgement judgeSequence(const LeagueTable& table, Judgement j) {
  // A sender without a mark starts from sequence 0, so its first packet of scores must be number
  // 1. With 5 merged last, a 5 with the same digest is a repeat, a 5 with another digest or a 4 is
  // a replay, and a 7 is a gap for scores but is accepted for a table. Only the last digest is
  // kept, so an older packet is called replayed even when its bytes are unchanged.
  const auto found = table.merged.find(ftnText(j.packet.from));
  const MergedPacket last = found == table.merged.end() ? MergedPacket{} : found->second;
  const int64_t sequence = j.packet.sequence;
  if (sequence == last.sequence && j.digest == last.digest) return {Verdict::AlreadyMerged, {}, j.packet, j.digest};
  if (sequence <= last.sequence)
    return bad("replayed: sequence " + std::to_string(sequence) + " from " + ftnText(j.packet.from) +
               ", and " + std::to_string(last.sequence) + " is merged");
  if (j.packet.kind == PacketKind::Scores && sequence != last.sequence + 1)
    return bad("gap: sequence " + std::to_string(sequence) + " from " + ftnText(j.packet.from) + ", expected " +
               std::to_string(last.sequence + 1) + " (move it back to the inbound once that one is merged)");
  j.verdict = Verdict::Merge;
  return j;
}

// The checks run from cheap to dear, and the signature comes before the contents are relied on.
// The sender is read first just to choose the key; it is only a claim until the signature fits.
Judgement judge(const LeagueSettings& s, const LeagueTable& table, const std::string& bytes) {
  if (bytes.size() > kMostPacketBytes)
    return bad("oversize: more than " + std::to_string(kMostPacketBytes) + " bytes");
  PacketParts parts;
  std::string why = splitPacket(bytes, parts);
  if (!why.empty()) return bad(why);
  const auto from = parseFtnAddress(packetSender(parts.body));
  Judgement j{Verdict::Merge, {}, {}, digestHex(bytes)};
  // A fault in the fields is held back until the signature is checked, so a packet with a usable
  // sender but a wrong signature is reported for its signature and not for its fields.
  why = readPacketBody(parts.body, j.packet);
  if (!from) return bad("bad field: " + (why.empty() ? "from is not an FTN address" : why));
  const std::string* key = senderKey(s, *from);
  if (key == nullptr) return bad("unknown sender " + ftnText(*from));
  if (!signatureValid(parts.signedPart, parts.signature, *key))
    return bad("bad signature: not signed by the key of " + ftnText(*from));
  if (!why.empty()) return bad("bad field: " + why);
  if (j.packet.league != s.league) return bad("wrong league: " + j.packet.league + ", not " + s.league);
  const PacketKind wanted = s.isHub() ? PacketKind::Scores : PacketKind::Table;
  if (j.packet.kind != wanted)
    return bad(s.isHub() ? "a table, which only the hub sends" : "scores, which only the hub takes");
  return judgeSequence(table, j);
}

// Expects a packet that judge found fit to merge: the lookup of the member can't fail because
// senderKey has found the same address. The hub puts its own settings' name for the BBS over the
// one in the packet. A member drops its old entries for those of the hub.
void applyPacket(const LeagueSettings& s, LeagueTable& table, const Judgement& j) {
  if (s.isHub()) {
    std::vector<LeagueEntry> entries = j.packet.entries;
    for (LeagueEntry& entry : entries) entry.bbs = s.member(j.packet.from)->bbs;
    mergeEntries(table, entries);
    // Written to disk together with the new entries, so if the run dies before the table is sent,
    // the next run still sees that it has to go.
    table.tableChanged = true;
  } else {
    table.entries = j.packet.entries;
  }
  table.merged[ftnText(j.packet.from)] = {j.packet.sequence, j.digest};
}

// A name in LEAGUE.BAD that no file has yet.
std::string freeName(const std::string& dir, const std::string& name) {
  std::string candidate = dir + "/" + name;
  struct stat st;
  // lstat rather than stat, so a link that points nowhere also counts as a taken name. With x.lgp
  // and x.lgp.1 there, the result is x.lgp.2.
  for (int n = 1; lstat(candidate.c_str(), &st) == 0; ++n) candidate = dir + "/" + name + "." + std::to_string(n);
  return candidate;
}

std::string moveAside(const LeagueRun& run, const std::string& path, const std::string& name, std::string& to) {
  const std::string dir = run.settings.path(kBadDirName);
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return dir + ": " + std::strerror(errno);
  // The chosen path is handed back to the caller, whose log line names it.
  to = freeName(dir, name);
  if (rename(path.c_str(), to.c_str()) != 0) {
    // Another file system: a copy first, then the original goes.
    std::string bytes;
    std::string error = readWholeFile(path, bytes, false);
    if (error.empty()) error = replaceWholeFile(to, bytes);
    if (error.empty() && unlink(path.c_str()) != 0) error = path + ": " + std::strerror(errno);
    if (!error.empty()) return error;
  }
  // A move changes two directories, and both must reach the disk before the step is announced; the
  // new name is synced before the loss of the old one.
  std::string error = syncDirectoryOf(to);
  if (error.empty()) error = syncDirectoryOf(path);
  if (error.empty()) leagueStepDone("packet moved aside");
  return error;
}

std::string removePacket(const std::string& path) {
  if (unlink(path.c_str()) != 0) return path + ": " + std::strerror(errno);
  const std::string error = syncDirectoryOf(path);
  if (error.empty()) leagueStepDone("packet removed");
  return error;
}

// The rejection is logged after the move has succeeded, so the log never names a place where the
// packet did not arrive.
std::string setAside(const LeagueRun& run, const std::string& path, const std::string& name, const Judgement& j) {
  std::string to;
  const std::string error = moveAside(run, path, name, to);
  if (error.empty()) logLeague(run.log, "rejected " + name + ": " + j.why + "; moved to " + to);
  return error;
}

std::string senderText(const Packet& packet) { return ftnText(packet.from) + " (" + packet.bbs + ")"; }

std::string dropArrivedAgain(const LeagueRun& run, const std::string& path, const std::string& name,
                             const Judgement& j) {
  const std::string error = removePacket(path);
  if (error.empty())
    logLeague(run.log, "removed " + name + ": sequence " + std::to_string(j.packet.sequence) + " from " +
                           senderText(j.packet) + " is merged already");
  return error;
}

// The table with the packet merged is written before the packet goes.
std::string merge(LeagueRun& run, LeagueTable& table, const std::string& path, const std::string& name,
                  const Judgement& j) {
  const LeagueSettings& s = run.settings;
  const auto before = table.merged.find(ftnText(j.packet.from));
  // Taken before applyPacket, which overwrites this mark with the new sequence.
  const int64_t last = before == table.merged.end() ? 0 : before->second.sequence;
  applyPacket(s, table, j);
  std::string error = writeLeagueTable(s.path(kTableFileName), table);
  if (error.empty()) error = removePacket(path);
  if (!error.empty()) return error;
  std::string line = "merged " + name + ": sequence " + std::to_string(j.packet.sequence) + " from " +
                     senderText(j.packet) + ", " + std::to_string(j.packet.entries.size()) +
                     (s.isHub() ? " scores" : " entries in the table");
  // Only a table can get here with numbers skipped, as judgeSequence refuses such scores. With 3
  // merged last and 6 arriving, the line says that tables 4-5 never came.
  if (j.packet.sequence > last + 1)
    line += "; tables " + std::to_string(last + 1) + "-" + std::to_string(j.packet.sequence - 1) +
            " never came, and this one replaces them";
  logLeague(run.log, line);
  return {};
}

std::string tossOne(LeagueRun& run, LeagueTable& table, const std::string& name) {
  const std::string path = run.settings.inbound + "/" + name;
  std::string bytes;
  const std::string unreadable = readAtMost(path, bytes);
  // A file that can't be read is treated as a bad packet and moved aside, so it doesn't come up
  // again in each run.
  const Judgement j = unreadable.empty() ? judge(run.settings, table, bytes) : bad("cannot be read: " + unreadable);
  switch (j.verdict) {
    case Verdict::Bad:
      return setAside(run, path, name, j);
    case Verdict::AlreadyMerged:
      return dropArrivedAgain(run, path, name, j);
    case Verdict::Merge:
      break;
  }
  return merge(run, table, path, name, j);
}

}  // namespace

std::string tossInbound(LeagueRun& run) {
  LeagueTable table;
  std::string error = readRunTable(run, table);
  // A table that a killed run changed and did not send goes first, as it
  // was; packets merged now go in the next one.
  if (error.empty() && run.settings.isHub()) error = sendTableIfChanged(run, table);
  // The names are gathered once, before the first packet is handled; a file that arrives during
  // the loop waits for the next run.
  for (const std::string& name : packetNames(run.settings.inbound)) {
    if (!error.empty()) break;
    error = tossOne(run, table, name);
  }
  // One send after the loop covers all the packets merged in it, instead of a table for each.
  if (error.empty() && run.settings.isHub()) error = sendTableIfChanged(run, table);
  if (error.empty()) error = attachSpooledPackets(run);
  return error;
}
