/*
 * Turns the league table into JSON and back, and places new entries in it. Reading checks each
 * field's type before taking its value, so a damaged file ends as a message and not as an
 * exception. Writing replaces the whole file and then announces the step. Merging works on the
 * table in memory alone, so a caller has to write the table afterwards for the change to last.
 */
#include "league/league_table.h"

#include "files/durable_file.h"
#include "league/entry_json.h"
#include "league/league_steps.h"

namespace {

constexpr const char* kFormat = "parrotone-league-table 1";

// The sender marks, keyed by address. The contains tests come before the subscripts because
// operator[] on a const JSON object is undefined for a missing key; joined by ||, they stop at the
// first fault.
std::string readMerged(const nlohmann::json& json, LeagueTable& table) {
  if (!json.is_object()) return "merged is not an object";
  for (const auto& item : json.items()) {
    const auto& mark = item.value();
    if (!parseFtnAddress(item.key()) || !mark.is_object() || !mark.contains("sequence") ||
        !mark["sequence"].is_number_unsigned() || !mark.contains("digest") || !mark["digest"].is_string())
      return "merged " + item.key() + " is damaged";
    table.merged[item.key()] = {mark["sequence"].get<int64_t>(), mark["digest"].get<std::string>()};
  }
  return {};
}

// exactKeys has to pass first, since the subscripts below rely on each key being there. On an
// error the table may be filled in part, so its contents count only when the returned text is
// empty.
std::string readTable(const nlohmann::json& json, LeagueTable& table) {
  std::string error = exactKeys(json, {"format", "league", "entries", "merged", "tables-sent", "table-changed"});
  if (!error.empty()) return error;
  if (json["format"] != kFormat) return "format is not " + std::string(kFormat);
  if (!json["league"].is_string() || !json["entries"].is_array() || !json["tables-sent"].is_number_unsigned() ||
      !json["table-changed"].is_boolean())
    return "a field has the wrong type";
  table.league = json["league"].get<std::string>();
  table.tablesSent = json["tables-sent"].get<int64_t>();
  table.tableChanged = json["table-changed"].get<bool>();
  for (const auto& item : json["entries"]) {
    LeagueEntry entry;
    error = readEntry(item, true, entry);
    // The entries before this one are in the table already, so its size plus one is this entry's
    // place: with two read, the fault is in "entry 3".
    if (!error.empty()) return "entry " + std::to_string(table.entries.size() + 1) + ": " + error;
    table.entries.push_back(entry);
  }
  return readMerged(json["merged"], table);
}

}  // namespace

// The table is reset before anything is read, so nothing of an earlier one stays. An empty file,
// like a missing one, gives the empty table without an error. The parser is told not to throw; it
// returns a discarded value for text that is not JSON.
std::string readLeagueTable(const std::string& path, LeagueTable& table) {
  table = LeagueTable{};
  std::string text;
  std::string error = readWholeFile(path, text, true);
  if (!error.empty() || text.empty()) return error;
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  error = json.is_discarded() ? "not JSON" : readTable(json, table);
  return error.empty() ? "" : path + " is damaged (" + error + ")";
}

std::string writeLeagueTable(const std::string& path, const LeagueTable& table) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const LeagueEntry& entry : table.entries) entries.push_back(entryJson(entry, true));
  nlohmann::ordered_json merged = nlohmann::ordered_json::object();
  for (const auto& [sender, mark] : table.merged) merged[sender] = {{"sequence", mark.sequence}, {"digest", mark.digest}};
  const nlohmann::ordered_json json = {{"format", kFormat},      {"league", table.league},
                                       {"entries", entries},     {"merged", merged},
                                       {"tables-sent", table.tablesSent}, {"table-changed", table.tableChanged}};
  const std::string error = replaceWholeFile(path, json.dump(1) + "\n");
  if (error.empty()) leagueStepDone("table written");
  return error;
}

// Needs table.entries in order, best first, and keeps it so. The >= passes over equal scores, so
// an earlier entry stays above a later one: with 900, 700, 500 in the table, a new 700 goes in
// third place, between 700 and 500. Duplicates are not looked for here; the sequence check in the
// toss is what keeps a packet from being merged twice.
void mergeEntries(LeagueTable& table, const std::vector<LeagueEntry>& entries) {
  for (const LeagueEntry& entry : entries) {
    auto place = table.entries.begin();
    while (place != table.entries.end() && place->score >= entry.score) ++place;
    table.entries.insert(place, entry);
  }
  // Cutting once at the end gives the same table as cutting after each insert, because an entry
  // pushed past the last place can't rise again.
  if (table.entries.size() > kLeagueTablePlaces) table.entries.resize(kLeagueTablePlaces);
}
