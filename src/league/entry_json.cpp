/*
 * Writes entries as JSON and reads them back with every field checked. readEntry first has
 * exactKeys confirm the set of fields, so later lookups cannot miss one, then checks the fields in
 * turn and stops at the first problem. An entry may be partly filled when an error is returned, so
 * it is usable only after an empty result.
 */
#include "league/entry_json.h"

#include <set>

#include "league/caller_names.h"
#include "league/league_file.h"

namespace {

// The text must hold at least from + count characters; wellFormedDate tests the length first.
bool digits(const std::string& text, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

bool wellFormedDate(const std::string& date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !digits(date, 0, 4) || !digits(date, 5, 2) ||
      !digits(date, 8, 2))
    return false;
  const int month = std::stoi(date.substr(5, 2)), day = std::stoi(date.substr(8, 2));
  // The day is not compared with the month's length: 2026-02-31 passes, 2026-13-01 does not.
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

namespace {

std::string readString(const nlohmann::json& json, const char* key, std::string& out) {
  // at() throws on a missing key, so exactKeys has to run before this.
  if (!json.at(key).is_string()) return std::string(key) + " is not a string";
  out = json.at(key).get<std::string>();
  return {};
}

}  // namespace

std::string exactKeys(const nlohmann::json& object, std::initializer_list<const char*> keys) {
  if (!object.is_object()) return "not an object";
  const std::set<std::string> wanted(keys.begin(), keys.end());
  // Unknown fields are looked for first, so an object with a misspelt key is reported by that key,
  // not by the one it lacks.
  for (const auto& item : object.items())
    if (!wanted.count(item.key())) return "unknown field " + item.key();
  for (const char* key : keys)
    if (!object.contains(key)) return std::string("missing field ") + key;
  return {};
}

nlohmann::ordered_json entryJson(const LeagueEntry& entry, bool withSource) {
  // ordered_json keeps insertion order, so fields are written as listed here instead of
  // alphabetically.
  nlohmann::ordered_json json = {{"name", entry.name}, {"score", entry.score}, {"date", entry.date}};
  if (withSource) {
    json["bbs"] = entry.bbs;
    json["address"] = ftnText(entry.address);
  }
  return json;
}

std::string readEntry(const nlohmann::json& json, bool withSource, LeagueEntry& entry) {
  std::string error = withSource ? exactKeys(json, {"name", "score", "date", "bbs", "address"})
                                 : exactKeys(json, {"name", "score", "date"});
  if (error.empty()) error = readString(json, "name", entry.name);
  // The conversion serves as a test; the entry keeps the UTF-8 text.
  if (error.empty() && (entry.name.empty() || !cp437Name(entry.name)))
    error = "name is empty, too long or holds a character the door cannot show";
  // A number written as 75.0 is a float to the library and is refused. The range is tested in 64
  // bits, before the value is narrowed to int.
  if (error.empty() && !(json["score"].is_number_integer() && json["score"].get<int64_t>() >= 1 &&
                         json["score"].get<int64_t>() <= 32767))
    error = "score is not a whole number 1-32767";
  if (error.empty()) entry.score = json["score"].get<int>();
  if (error.empty()) error = readString(json, "date", entry.date);
  if (error.empty() && !wellFormedDate(entry.date)) error = "date is not YYYY-MM-DD";
  if (!withSource || !error.empty()) return error;
  error = readString(json, "bbs", entry.bbs);
  if (error.empty() && !fitName(entry.bbs)) error = "bbs is not a name of 1-80 characters";
  std::string address;
  if (error.empty()) error = readString(json, "address", address);
  if (error.empty()) {
    auto parsed = parseFtnAddress(address);
    if (!parsed) return "address is not an FTN address";
    entry.address = *parsed;
  }
  return error;
}
