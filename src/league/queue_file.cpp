/*
 * Reads and writes the queue as lines of words: one kind gives the sent number, the other a queued
 * score with its batch, date and name. Names are kept as the hexadecimal of their code page 437
 * bytes, so a space in a name can't split it into two words. parseQueue and queueText have to
 * agree on the order of the words.
 */
#include "league/queue_file.h"

#include <sstream>

#include "league/caller_names.h"
#include "league/entry_json.h"

namespace {

// Each pair of digits makes a byte: "4A" is 4 * 16 + 10 = 74. Only capital letters are taken, as
// nameToHex writes them. The length is tested before the loop so the name can't outgrow its
// capacity.
std::optional<Str255> nameFromHex(const std::string& hex) {
  if (hex.size() % 2 != 0 || hex.size() > 2 * Str255::kCapacity) return std::nullopt;
  Str255 name;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int byte = 0;
    for (char c : hex.substr(i, 2)) {
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return std::nullopt;
      byte = byte * 16 + digit;
    }
    name.append(static_cast<char>(byte));
  }
  return name;
}

std::string nameToHex(const std::string& utf8) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string hex;
  const auto name = cp437Name(utf8);
  for (int i = 0; name && i < name->length(); ++i) {
    hex += kDigits[name->byteAt(i) >> 4];
    hex += kDigits[name->byteAt(i) & 0xF];
  }
  return hex;
}

bool readEntryLine(std::istringstream& words, QueuedEntry& queued) {
  std::string hex, rest;
  // The attempt to read one more word has to fail: a line with anything after the name is damaged.
  // A missing word, or a number too large for its field, fails the reads before it.
  if (!(words >> queued.batch >> queued.entry.date >> queued.entry.score >> hex) || (words >> rest)) return false;
  const auto name = nameFromHex(hex);
  // An empty name can't come from a missing word, which failed above; the range of the score is
  // the one a league entry may have.
  if (!name || name->length() == 0 || queued.batch < 0 || queued.entry.score < 1 || queued.entry.score > 32767 ||
      !wellFormedDate(queued.entry.date))
    return false;
  queued.entry.name = utf8Name(*name);
  return true;
}

}  // namespace

// Stops at the first damaged line, with the entries before it already in the queue, so a caller
// must not use the queue when a text is returned. A line that starts with an unknown word is
// damaged too, not skipped.
std::string parseQueue(const std::string& text, LeagueQueue& queue) {
  queue = LeagueQueue{};
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream words(line);
    std::string word, rest;
    // Blank lines and comments are passed over but still counted, so the number in a message is
    // the line's place in the file.
    if (!(words >> word) || word[0] == '#') continue;
    bool good = false;
    if (word == "sent") {
      good = (words >> queue.sent) && !(words >> rest) && queue.sent >= 0;
    } else if (word == "entry") {
      QueuedEntry queued;
      good = readEntryLine(words, queued);
      if (good) queue.entries.push_back(queued);
    }
    if (!good) return "line " + std::to_string(number) + " is damaged: " + line.substr(0, 80);
  }
  return {};
}

// The first line begins with #, so parseQueue skips it. Entries are written in the order they
// stand in the queue and are read back in that order.
std::string queueText(const LeagueQueue& queue) {
  std::string text = "# Parrotone league queue: scores that parrotone-league send has yet to carry.\n";
  text += "sent " + std::to_string(queue.sent) + "\n";
  for (const QueuedEntry& q : queue.entries)
    text += "entry " + std::to_string(q.batch) + " " + q.entry.date + " " + std::to_string(q.entry.score) + " " +
            nameToHex(q.entry.name) + "\n";
  return text;
}
