/*
 * Builds scenarios and test data for the game's tests and turns results back into values they can
 * compare. Set-up functions fill a Scenario, whose keys are timed in milliseconds and whose entry,
 * if set, runs inside runScenario. The expected digits come from a probe run that makes the same
 * startLocalCall as gameOnly before it seeds the generator, so a change to one start must be
 * matched in the other.
 */
#include "game/game_fixtures.h"

#include "base/door_info.h"
#include "game/play.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "support/dos_text.h"

Scenario localLogon(const std::string& player) {
  Scenario s;
  s.args = {"local.cfg", "/L"};
  s.files["local.cfg"] = DoorConfig{.dropDir = ".", .bbsName = "The Test BBS", .sysopName = "The Sysop"}.text("\n");
  s.keys.push_back({0, player + "\r"});
  s.keys.push_back({1000, " "});
  return s;
}

void typeKeys(Scenario& s, int64_t atMs, const std::string& keys, int64_t stepMs) {
  // Keys "123" from 2000 with a step of 100 go in at 2000, 2100 and 2200; an empty string adds
  // none.
  for (size_t i = 0; i < keys.size(); ++i)
    s.keys.push_back({atMs + static_cast<int64_t>(i) * stepMs, std::string(1, keys[i])});
}

std::string scoreFile(const std::vector<ScoreLine>& lines, char filler) {
  std::string bytes;
  for (const ScoreLine& line : lines) {
    std::string record(258, filler);
    // Low byte first: a score of 300 is stored as 0x2C, 0x01. The name must be at most 255
    // characters, or its length byte wraps and the record outgrows 258 bytes.
    record[0] = static_cast<char>(line.score & 0xFF);
    record[1] = static_cast<char>((line.score >> 8) & 0xFF);
    record[2] = static_cast<char>(line.name.size());
    record.replace(3, line.name.size(), line.name);
    bytes += record;
  }
  return bytes;
}

std::vector<ScoreLine> readScoreFile(const std::string& bytes) {
  std::vector<ScoreLine> lines;
  // An incomplete record at the end is skipped, so 600 bytes give two lines.
  for (size_t at = 0; at + 258 <= bytes.size(); at += 258) {
    // The unsigned cast stops a byte of 0x80 or more from sign-extending into the score's high
    // byte.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[at + i]); };
    int16_t score = static_cast<int16_t>(byte(0) | (byte(1) << 8));
    lines.push_back({score, bytes.substr(at + 3, byte(2))});
  }
  return lines;
}

std::vector<int> digitsOfGame(const std::string& player, int count, int startSecond) {
  Scenario probe;
  probe.second = startSecond;
  probe.entry = [player, count] {
    startLocalCall(player);
    randomize();
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('1' + randomBelow(9));
    scenarioReport(digits);
  };
  std::vector<int> digits;
  // The draws come back from the run as report text, one character per digit.
  for (char c : runScenario(probe).report) digits.push_back(c - '0');
  return digits;
}

std::string answersThrough(const std::vector<int>& digits, int levels) {
  std::string keys;
  // Digits 4, 7, 2 through level 3 give "4", "47", "472", joined as "447472". Fewer digits than
  // levels makes at() throw.
  for (int level = 1; level <= levels; ++level)
    for (int step = 0; step < level; ++step) keys += static_cast<char>('0' + digits.at(step));
  return keys;
}

void startLocalCall(const std::string& player, int16_t minutesAllowed) {
  doorInfo.userName = player;
  doorInfo.minutesAllowed = minutesAllowed;
  // A single reading fills all three start fields, so they belong to the same moment.
  TimeOfDay now = clockTime();
  doorInfo.startHour = now.hour;
  doorInfo.startMinute = now.minute;
  doorInfo.startSecond = now.second;
  conWindow(1, 1, 80, 23);
  conClear();
}

Scenario gameOnly(const std::string& player, int16_t minutesAllowed) {
  Scenario s;
  // Captured by copy, since the entry runs after this function has returned.
  s.entry = [player, minutesAllowed] {
    startLocalCall(player, minutesAllowed);
    playGame();
  };
  return s;
}

std::string screenText(const Screen& screen) {
  auto glyph = [](uint8_t c) -> std::string {
    switch (c) {
      case 0xC9: return "╔"; case 0xBB: return "╗"; case 0xC8: return "╚"; case 0xBC: return "╝";
      case 0xCD: return "═"; case 0xBA: return "║"; case 0xCB: return "╦"; case 0xCA: return "╩";
      case 0xCC: return "╠"; case 0xB9: return "╣"; case 0xCE: return "╬";
      case 0xDA: return "┌"; case 0xBF: return "┐"; case 0xC0: return "└"; case 0xD9: return "┘";
      case 0xC4: return "─"; case 0xB3: return "│";
      case 0xDB: return "█"; case 0xDF: return "▀"; case 0xDC: return "▄"; case 0xDD: return "▌";
      case 0xDE: return "▐"; case 0xB0: return "░"; case 0xB1: return "▒"; case 0xB2: return "▓";
      case 0xFE: return "■";
      // Other bytes become one dot, which keeps the columns aligned.
      default: return c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(".");
    }
  };
  std::string out;
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) out += glyph(static_cast<uint8_t>(screen.ch(x, y)));
    out += "\n";
  }
  return out;
}
