/*
 * Turns the text of a league file into LeagueSettings, and settings back into such a text.
 * readLeagueFile resets the settings and fixes the absolute directory, then readLines hands each
 * value to the function its key has in the takers table and ends with a check for missing keys.
 * Errors travel as text, empty meaning success, and the first one stops the reading. loadSecretKey
 * is a later step, since it needs the key file's path and the public key found here.
 */
#include "league/league_file.h"

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "files/durable_file.h"
#include "league/signing.h"

namespace {

// Cutting "\r" lets a file with CRLF line ends read like any other. Text of blanks alone gives an
// empty string. For "  ab " first is 2 and the last kept character is at 3, so the length is 3 - 2
// + 1 = 2.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A relative path is taken from the league's directory, so the result does not depend on where the
// command was started. An empty value stays empty, which for the log means standard error.
std::string inDir(const std::string& dir, const std::string& path) {
  return path.empty() || path[0] == '/' ? path : dir + "/" + path;
}

// On failure out keeps its old value, as in the other take functions.
std::string takeAddress(const std::string& value, FtnAddress& out) {
  auto address = parseFtnAddress(value);
  if (!address) return "expected an FTN address such as 2:250/1";
  out = *address;
  return {};
}

std::string takeName(const std::string& value, std::string& out) {
  if (!fitName(value)) return "expected a name of 1-80 characters";
  out = value;
  return {};
}

std::string takeKey(const std::string& value, std::string& out) {
  if (!wellFormedPublicKey(value)) return "expected a public key of 64 hexadecimal digits";
  out = value;
  return {};
}

// "2:250/2 KEY Night Owl BBS"
std::string takeMember(const std::string& value, std::vector<LeagueMember>& members) {
  // Only the first two spaces split the line, so the BBS name may hold spaces itself. In "2:250/2
  // KEY Night Owl BBS" first is 7 and second is 11: the key is the 3 characters from 8, the name
  // all that follows 11.
  const size_t first = value.find(' ');
  // Without a first space second becomes npos too, so the one test below covers both cases.
  const size_t second = first == std::string::npos ? first : value.find(' ', first + 1);
  if (second == std::string::npos) return "expected ADDRESS KEY BBS";
  LeagueMember member;
  std::string error = takeAddress(value.substr(0, first), member.address);
  if (error.empty()) error = takeKey(value.substr(first + 1, second - first - 1), member.publicKey);
  if (error.empty()) error = takeName(trimmed(value.substr(second + 1)), member.bbs);
  // Addresses stay unique among the members, because LeagueSettings::member returns the first
  // match and would never reach a second entry.
  for (const LeagueMember& known : members)
    if (error.empty() && known.address == member.address) error = ftnText(member.address) + " is listed twice";
  if (error.empty()) members.push_back(member);
  return error;
}

// "12h", "90m", "30s" or "2d": at least a second, at most 9999 days.
std::string takeDuration(const std::string& value, int64_t& seconds) {
  const std::string wanted = "expected a time such as 12h, 90m or 30s";
  // One to four digits and a unit: the number is at most 9999, so the sums below cannot overflow.
  if (value.size() < 2 || value.size() > 5) return wanted;
  int64_t number = 0;
  // Stops before the last character, which is the unit. "90m" gives 9, then 90, and with a scale
  // of 60 it becomes 5400 seconds.
  for (size_t i = 0; i + 1 < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') return wanted;
    number = number * 10 + (value[i] - '0');
  }
  const char unit = value.back();
  // An unknown unit gets the scale 0, which the next line refuses together with a zero time such
  // as "0h".
  const int64_t scale = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 0;
  if (scale == 0 || number == 0 || number * scale > 9999 * 86400) return wanted;
  seconds = number * scale;
  return {};
}

using Taker = std::function<std::string(const std::string&)>;

// The functions hold a reference to s, so the map must not outlive the settings. Those for paths
// also read s.dir when they are called, so it must be set before the first line is read.
std::map<std::string, Taker> takers(LeagueSettings& s) {
  return {
      {"league", [&s](const std::string& v) { return takeName(v, s.league); }},
      {"address", [&s](const std::string& v) { return takeAddress(v, s.address); }},
      {"bbs", [&s](const std::string& v) { return takeName(v, s.bbs); }},
      {"hub", [&s](const std::string& v) { return takeAddress(v, s.hub); }},
      {"hub-key", [&s](const std::string& v) { return takeKey(v, s.hubKey); }},
      {"public-key", [&s](const std::string& v) { return takeKey(v, s.publicKey); }},
      {"outbound", [&s](const std::string& v) { s.outbound = inDir(s.dir, v); return std::string(); }},
      {"inbound", [&s](const std::string& v) { s.inbound = inDir(s.dir, v); return std::string(); }},
      {"secret-key", [&s](const std::string& v) { s.secretKeyFile = inDir(s.dir, v); return std::string(); }},
      {"log", [&s](const std::string& v) { s.logFile = inDir(s.dir, v); return std::string(); }},
      {"outbound-zone",
       [&s](const std::string& v) {
         // The number must reach the end of the value, so "2x" is refused. A number too big for
         // long comes back as the nearest limit and fails the range test. Zone 0 is refused
         // because 0 in the settings means that no zone was given.
         char* end = nullptr;
         const long zone = std::strtol(v.c_str(), &end, 10);
         if (v.empty() || *end != '\0' || zone < 1 || zone > 32767) return std::string("expected a zone, 1-32767");
         s.outboundZone = static_cast<int>(zone);
         return std::string();
       }},
      {"flavour",
       [&s](const std::string& v) {
         if (v == "normal") s.flavour = Flavour::Normal;
         else if (v == "crash") s.flavour = Flavour::Crash;
         else return std::string("expected normal or crash");
         return std::string();
       }},
      {"member", [&s](const std::string& v) { return takeMember(v, s.members); }},
      {"stale-bsy", [&s](const std::string& v) { return takeDuration(v, s.staleBusySeconds); }},
  };
}

// Runs after the last line, because the keys may come in any order and isHub() needs both address
// and hub. The hub itself needs no hub-key.
std::string missingKeys(const LeagueSettings& s, const std::map<std::string, bool>& seen) {
  for (const char* key : {"league", "address", "bbs", "hub", "outbound", "inbound"})
    if (!seen.count(key)) return std::string("the key ") + key + " is missing";
  if (!s.isHub() && s.hubKey.empty()) return "hub-key is missing: the hub's sysop gives it";
  return {};
}

std::string readLines(const std::string& text, LeagueSettings& settings) {
  auto table = takers(settings);
  std::map<std::string, bool> seen;
  size_t start = 0;
  // Blank lines and comments are counted too, so the number in an error is the one an editor
  // shows.
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends with the text; start then passes the size and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    // A "#" counts only at the start of a line. In "bbs = Owl #1" it belongs to the name.
    if (line.empty() || line[0] == '#') continue;
    const std::string at = std::string(kLeagueFileName) + " line " + std::to_string(number) + ": ";
    // The first "=" splits the line, so a value may contain more of them.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return at + "expected key = value";
    const std::string key = trimmed(line.substr(0, equals)), value = trimmed(line.substr(equals + 1));
    auto taker = table.find(key);
    if (taker == table.end()) return at + "unknown key " + key;
    // seen[key] adds the key as false on first sight, and the next line makes it true. Only member
    // may come again, as each such line adds one to the list.
    if (seen[key] && key != "member") return at + key + " is given twice";
    seen[key] = true;
    const std::string error = taker->second(value);
    if (!error.empty()) return at + key + ": " + error;
  }
  return missingKeys(settings, seen);
}

}  // namespace

// The pointer leads into members, so it holds only until that list changes. It is null for an
// address not listed.
const LeagueMember* LeagueSettings::member(const FtnAddress& wanted) const {
  for (const LeagueMember& m : members)
    if (m.address == wanted) return &m;
  return nullptr;
}

// The limit counts bytes, so a UTF-8 letter of two bytes counts twice. Control characters are
// refused because a newline in a name would break the league file's lines. The unsigned type
// matters: as negative values, bytes from 0x80 up would fail the test against 0x20.
bool fitName(const std::string& name) {
  if (name.empty() || name.size() > kMostNameBytes) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

std::string absoluteDirectory(const std::string& dir) {
  // Given a null buffer, realpath allocates the result, so it is copied and then freed here.
  // Symbolic links are resolved as well.
  char* absolute = realpath(dir.c_str(), nullptr);
  if (absolute == nullptr) return {};
  const std::string path = absolute;
  std::free(absolute);
  return path;
}

std::string readLeagueFile(const std::string& dir, LeagueSettings& settings) {
  settings = LeagueSettings{};
  // Set before the lines are read, since inDir builds on it.
  settings.dir = absoluteDirectory(dir);
  if (settings.dir.empty()) return dir + ": no such directory";
  // The default comes first so that a secret-key line can replace it.
  settings.secretKeyFile = settings.path(kKeyFileName);
  std::string text;
  std::string error = readWholeFile(settings.path(kLeagueFileName), text, false);
  if (error.empty()) error = readLines(text, settings);
  // Without outbound-zone the BBS's own zone is used: for 2:250/1 that is 2.
  if (error.empty() && settings.outboundZone == 0) settings.outboundZone = settings.address.zone;
  return error;
}

// Values go out as they are, one to a line, in the form readLines takes back. The log and member
// examples and stale-bsy are written as comments, so they set nothing until the sysop removes the
// "#".
std::string leagueFileText(const LeagueSettings& s) {
  std::string text =
      "# The Parrotone league file, beside SCORES.DAT. The door queues each score\n"
      "# for the league while this file is here; parrotone-league send and toss\n"
      "# read it. docs/LEAGUE.md describes every key.\n\n"
      "# The league's name: every member's file says the same.\n"
      "league = " + s.league + "\n\n"
      "# This BBS: its FTN address and its name in the league's table.\n"
      "address = " + ftnText(s.address) + "\n"
      "bbs = " + s.bbs + "\n\n"
      "# The hub that merges the league's table (this BBS's own address on the hub).\n"
      "hub = " + ftnText(s.hub) + "\n";
  // A member without the hub's key gets the line as a comment. missingKeys refuses such a file
  // until the key is filled in.
  if (!s.isHub())
    text += s.hubKey.empty() ? "# hub-key = (the hub's public key, from the hub's sysop)\n"
                             : "hub-key = " + s.hubKey + "\n";
  text +=
      "\n# The mailer's directories: its outbound (BinkleyTerm style), the zone whose\n"
      "# mail that directory holds (other zones are in OUTBOUND.zzz), how urgent\n"
      "# the league's mail is (normal: .flo, crash: .clo), and its inbound.\n"
      "outbound = " + s.outbound + "\n"
      "outbound-zone = " + std::to_string(s.outboundZone) + "\n"
      "flavour = " + std::string(s.flavour == Flavour::Crash ? "crash" : "normal") + "\n"
      "inbound = " + s.inbound + "\n\n"
      "# This BBS's signing key: the secret half in its own file (mode 0600), the\n"
      "# public half for the hub's sysop.\n"
      "secret-key = " + std::string(kKeyFileName) + "\n"
      "public-key = " + s.publicKey + "\n\n"
      "# Where parrotone-league logs (standard error without it).\n"
      "# log = LEAGUE.LOG\n\n"
      "# A busy flag in the outbound older than this is removed, whoever made it\n"
      "# (s, m, h or d); so is a temporary file a killed run left.\n"
      "# stale-bsy = 12h\n";
  if (s.isHub())
    text +=
        "\n# The hub's members, one line each: ADDRESS PUBLIC-KEY BBS NAME (each member's\n"
        "# parrotone-league init prints its line).\n"
        "# member = 2:250/2 0123...cdef Night Owl BBS\n";
  for (const LeagueMember& m : s.members) text += "member = " + ftnText(m.address) + " " + m.publicKey + " " + m.bbs + "\n";
  return text;
}

// The name comes last because takeMember reads everything after the second space as the name.
std::string memberLine(const LeagueSettings& s) { return "member = " + ftnText(s.address) + " " + s.publicKey + " " + s.bbs; }

std::string loadSecretKey(const LeagueSettings& settings, std::string& secretKeyHex) {
  const std::string& path = settings.secretKeyFile;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return path + ": the secret key is missing (parrotone-league init makes one)";
  // The mask covers the rights of group and others: 0600 leaves 0 and passes, 0640 leaves 040 and
  // is refused.
  if ((st.st_mode & 077) != 0) return path + ": others may read the secret key; chmod 600 it";
  std::string text;
  std::string error = readWholeFile(path, text, false);
  if (!error.empty()) return error;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The public half is worked out from the secret one, which also shows whether the text is a key
  // at all. The line ends are gone by now, since writeSecretKey puts one after the key.
  auto publicKey = publicKeyOf(text);
  if (!publicKey) return path + ": not a secret key";
  // Stops a run that would sign with another key than the one this BBS has given out. A league
  // file without public-key skips the comparison.
  if (!settings.publicKey.empty() && *publicKey != settings.publicKey)
    return path + ": the secret key does not match public-key in " + kLeagueFileName;
  // Set only after every check, so a failed call leaves the caller's string as it was.
  secretKeyHex = text;
  return {};
}
