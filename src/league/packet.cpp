/*
 * Builds and takes apart the three-line packet. On the way out, the body is made as one line of
 * JSON, joined to the format line and signed. On the way in, splitPacket separates the lines
 * without reading the JSON, packetSender gives the address by which a caller finds the key, and
 * readPacketBody checks the fields. None of these verifies the signature; the caller does that
 * with signedPart and signature. The file names made and recognised here are how packets are found
 * in a directory.
 */
#include "league/packet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "league/entry_json.h"
#include "league/league_file.h"
#include "league/signing.h"

namespace {

constexpr const char* kFirstLine = "parrotone-league 1\n";
constexpr const char* kFormatWord = "parrotone-league ";
constexpr const char* kSignatureWord = "signature ";

const char* kindName(PacketKind kind) { return kind == PacketKind::Table ? "table" : "scores"; }

// Without an indent, dump gives a single line and escapes line ends inside strings, so the first
// line end after the body is its true end, which splitPacket counts on. The ordered JSON keeps the
// keys in the order written here, so equal packets give equal bytes to sign.
std::string bodyText(const Packet& p) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const LeagueEntry& entry : p.entries) entries.push_back(entryJson(entry, p.kind == PacketKind::Table));
  nlohmann::ordered_json body = {{"league", p.league}, {"kind", kindName(p.kind)}, {"from", ftnText(p.from)},
                                 {"bbs", p.bbs},       {"sequence", p.sequence},   {"entries", entries}};
  return body.dump();
}

std::string readHeader(const nlohmann::json& json, Packet& p) {
  std::string error = exactKeys(json, {"league", "kind", "from", "bbs", "sequence", "entries"});
  if (!error.empty()) return error;
  // get throws on a value of another type, so all four are tested before the first is taken.
  for (const char* key : {"league", "kind", "from", "bbs"})
    if (!json[key].is_string()) return std::string(key) + " is not a string";
  p.league = json["league"].get<std::string>();
  if (!fitName(p.league)) return "league is not a name of 1-80 characters";
  const std::string kind = json["kind"].get<std::string>();
  if (kind != "scores" && kind != "table") return "kind is neither scores nor table";
  p.kind = kind == "table" ? PacketKind::Table : PacketKind::Scores;
  auto from = parseFtnAddress(json["from"].get<std::string>());
  if (!from) return "from is not an FTN address";
  p.from = *from;
  p.bbs = json["bbs"].get<std::string>();
  if (!fitName(p.bbs)) return "bbs is not a name of 1-80 characters";
  const auto& sequence = json["sequence"];
  // The value is compared while still unsigned; cast first, a number above the int64_t range would
  // turn negative. Negative numbers and fractions already fail the unsigned test.
  if (!sequence.is_number_unsigned() || sequence.get<uint64_t>() < 1 ||
      sequence.get<uint64_t>() > static_cast<uint64_t>(kMostSequence))
    return "sequence is not a whole number from 1";
  p.sequence = static_cast<int64_t>(sequence.get<uint64_t>());
  return {};
}

// Needs the header read first, as it uses the packet's kind, bbs and from. The count is tested
// before any entry is read. An empty list is right for a table, which may have no scores yet, but
// not for scores.
std::string readEntries(const nlohmann::json& entries, Packet& p) {
  if (!entries.is_array()) return "entries is not a list";
  if (entries.size() > kMostPacketEntries)
    return std::to_string(entries.size()) + " entries, at most " + std::to_string(kMostPacketEntries);
  if (entries.empty() && p.kind == PacketKind::Scores) return "a packet of scores holds no entry";
  p.entries.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    LeagueEntry entry;
    const std::string error = readEntry(entries[i], p.kind == PacketKind::Table, entry);
    if (!error.empty()) return "entry " + std::to_string(i + 1) + ": " + error;
    // Entries of scores don't carry a BBS and address of their own; they take those of the packet,
    // so both kinds come out with the same fields filled.
    if (p.kind == PacketKind::Scores) {
      entry.bbs = p.bbs;
      entry.address = p.from;
    }
    p.entries.push_back(entry);
  }
  return {};
}

// Only text is folded, so tail has to be given in lower case. The cast is needed because tolower
// is undefined for negative char values.
bool endsWithIgnoringCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

}  // namespace

std::string packetBytes(const Packet& packet, const std::string& secretKeyHex) {
  const std::string signedPart = std::string(kFirstLine) + bodyText(packet) + "\n";
  return signedPart + kSignatureWord + signatureHex(signedPart, secretKeyHex) + "\n";
}

// parts is filled only when all the checks have passed.
std::string splitPacket(const std::string& bytes, PacketParts& parts) {
  if (bytes.rfind(kFormatWord, 0) != 0) return "not a league packet";
  const size_t firstEnd = bytes.find('\n');
  // The version shown starts at 17, the length of the format word, and is cut to seven characters:
  // "parrotone-league 2" gives "2". The first line end can't lie before 17, as the word itself has
  // been matched, so the length doesn't go below zero.
  if (firstEnd == std::string::npos || bytes.compare(0, firstEnd + 1, kFirstLine) != 0)
    return "format version " + bytes.substr(17, std::min<size_t>(firstEnd, 24) - 17) + " is not known";
  const size_t bodyEnd = bytes.find('\n', firstEnd + 1);
  if (bodyEnd == std::string::npos) return "truncated: it ends inside the entries";
  const std::string last = bytes.substr(bodyEnd + 1);
  const size_t wordLength = std::string(kSignatureWord).size();
  // The length must fit exactly, so bytes added after the signature line are refused just as a cut
  // one is.
  if (last.size() != wordLength + kSignatureHexLength + 1 || last.rfind(kSignatureWord, 0) != 0 ||
      last.back() != '\n')
    return "truncated: it has no whole signature line";
  parts.signedPart = bytes.substr(0, bodyEnd + 1);
  parts.body = bytes.substr(firstEnd + 1, bodyEnd - firstEnd - 1);
  parts.signature = last.substr(wordLength, kSignatureHexLength);
  return {};
}

// Nothing is verified yet, so the answer serves to look up a key and no more. Text that is not
// JSON is not an object either and gives the empty string.
std::string packetSender(const std::string& body) {
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object() || !json.contains("from") || !json["from"].is_string()) return {};
  return json["from"].get<std::string>();
}

std::string readPacketBody(const std::string& body, Packet& packet) {
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) return "the entries are not JSON";
  std::string error = readHeader(json, packet);
  return error.empty() ? readEntries(json["entries"], packet) : error;
}

std::string packetFileName(const Packet& packet) {
  char sequence[24];
  // Padded to ten digits so that names sort by sequence; a longer number keeps all its digits.
  std::snprintf(sequence, sizeof sequence, "%010lld", static_cast<long long>(packet.sequence));
  return "parrotone-" + ftnFileStem(packet.from) + "-" + sequence + ".lgp";
}

bool looksLikePacketFile(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("parrotone-", 0) != 0) return false;
  if (endsWithIgnoringCase(lower, ".lgp")) return true;
  const size_t dot = lower.rfind('.');
  // For a name such as PARROTONE-X.LGP.1: the last dot must have .lgp just before it and one or
  // more digits, and nothing else, after it. Both .lgp.bak and .lgp. with nothing behind are
  // refused.
  return dot != std::string::npos && dot > 4 && lower.compare(dot - 4, 4, ".lgp") == 0 &&
         lower.find_first_not_of("0123456789", dot + 1) == std::string::npos && dot + 1 < lower.size();
}
