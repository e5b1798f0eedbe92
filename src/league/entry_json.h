#pragma once
// League entries and JSON, for packets and the table file alike: each field
// checked as it is read, since both come from outside.

#include <nlohmann/json.hpp>

#include <string>

#include "league/packet.h"

// withSource: the entry names its BBS and the BBS's address (a table's
// entries; a member's packet names its BBS once for all).
nlohmann::ordered_json entryJson(const LeagueEntry& entry, bool withSource);
// Returns what is wrong, else empty.
std::string readEntry(const nlohmann::json& json, bool withSource, LeagueEntry& entry);

// "2026-12-21": a date as entries hold it.
bool wellFormedDate(const std::string& date);

// A JSON object's keys are exactly these. Returns the first other key, or
// the first missing one, with what it is; else empty.
std::string exactKeys(const nlohmann::json& object, std::initializer_list<const char*> keys);
