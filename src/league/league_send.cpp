/*
 * Moves the queued scores on: at the hub into its own table, at a member into packets for the hub.
 * sendQueuedScores numbers the new entries in batches and saves the queue before any batch is
 * handled, then works through the batches and empties the queue. A run killed in between therefore
 * finds the same batches again, and mergeOwnBatch skips those its table already has.
 */
#include "league/league_send.h"

#include <set>

#include "league/league_steps.h"
#include "league/queue_file.h"

namespace {

std::string writeQueue(const LeagueRun& run, const LeagueQueue& queue) {
  const std::string error = replaceWholeFile(run.settings.path(kQueueFileName), queueText(queue));
  if (error.empty()) leagueStepDone("queue written");
  return error;
}

// The entries in no packet yet go into batches of at most a packet's
// entries, numbered on from the last batch given or sent. Returns whether
// any entry got a batch.
bool giveBatches(LeagueQueue& queue) {
  // Starts from the highest number in use. With sent at 7 and a batch 8 still queued, new entries
  // get 9.
  int64_t last = queue.sent;
  for (const QueuedEntry& q : queue.entries) last = std::max(last, q.batch);
  // Starting as full makes the first new entry open a batch of its own number, so nothing is added
  // to an older batch that may have gone out already.
  size_t inBatch = kMostPacketEntries;
  bool given = false;
  for (QueuedEntry& q : queue.entries) {
    if (q.batch != 0) continue;
    if (inBatch == kMostPacketEntries) ++last, inBatch = 0;
    q.batch = last;
    ++inBatch;
    given = true;
  }
  return given;
}

std::vector<LeagueEntry> batchEntries(const LeagueQueue& queue, int64_t batch) {
  std::vector<LeagueEntry> entries;
  for (const QueuedEntry& q : queue.entries)
    if (q.batch == batch) entries.push_back(q.entry);
  return entries;
}

// The hub's own scores go into its table as its own packet would: once.
std::string mergeOwnBatch(LeagueRun& run, LeagueTable& table, int64_t batch, std::vector<LeagueEntry> entries) {
  const LeagueSettings& s = run.settings;
  MergedPacket& mark = table.merged[ftnText(s.address)];
  // This batch was merged by a run that ended before it could empty the queue. Merging it again
  // would count the scores twice.
  if (batch <= mark.sequence) return {};
  for (LeagueEntry& entry : entries) entry.bbs = s.bbs, entry.address = s.address;
  mergeEntries(table, entries);
  // The mark goes into the same write of the table as the scores it stands for.
  mark = {batch, "own scores"};
  table.tableChanged = true;
  const std::string error = writeLeagueTable(s.path(kTableFileName), table);
  if (error.empty())
    logLeague(run.log, "merged " + std::to_string(entries.size()) + " scores of this BBS (batch " +
                           std::to_string(batch) + ")");
  return error;
}

std::string spoolBatch(LeagueRun& run, int64_t batch, const std::vector<LeagueEntry>& entries) {
  const LeagueSettings& s = run.settings;
  const Packet packet{s.league, PacketKind::Scores, s.address, s.bbs, batch, entries};
  const std::string error = spoolPacket(run, s.hub, packet);
  if (error.empty())
    logLeague(run.log, "packet " + std::to_string(batch) + " with " + std::to_string(entries.size()) +
                           " scores written for the hub " + ftnText(s.hub) + ": " + packetFileName(packet));
  return error;
}

}  // namespace

std::string sendQueuedScores(LeagueRun& run) {
  const LeagueSettings& s = run.settings;
  std::string text;
  LeagueQueue queue;
  std::string error = readWholeFile(s.path(kQueueFileName), text, true);
  if (error.empty()) error = parseQueue(text, queue);
  if (!error.empty()) return std::string(kQueueFileName) + ": " + error;
  LeagueTable table;
  if (s.isHub()) error = readRunTable(run, table);
  if (error.empty() && giveBatches(queue)) error = writeQueue(run, queue);
  std::set<int64_t> batches;
  // The set drops repeats and sorts, so batches are handled in rising order and sent ends at the
  // highest.
  for (const QueuedEntry& q : queue.entries) batches.insert(q.batch);
  for (int64_t batch : batches) {
    if (!error.empty()) break;
    const auto entries = batchEntries(queue, batch);
    error = s.isHub() ? mergeOwnBatch(run, table, batch, entries) : spoolBatch(run, batch, entries);
    // Moves on only after the batch is done; the first error ends the loop with the entries still
    // queued.
    if (error.empty()) queue.sent = batch;
  }
  if (error.empty() && !batches.empty()) {
    // Once the entries are gone, sent alone keeps the numbering: after batch 9 the next is 10.
    queue.entries.clear();
    error = writeQueue(run, queue);
  }
  if (error.empty() && batches.empty()) logLeague(run.log, "no new scores to send");
  // Done even without new scores, since the table may have changed otherwise. Attaching follows,
  // so that table packets written here go out in this run.
  if (error.empty() && s.isHub()) error = sendTableIfChanged(run, table);
  if (error.empty()) error = attachSpooledPackets(run);
  return error;
}
