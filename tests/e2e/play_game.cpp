/*
 * Plays the caller's side of a game by waiting for known texts on the line and typing the answers.
 * playToTheMissedScreen plays the levels, playGame adds the score table, and playOnBbs wraps a
 * whole call around them, from the drop file to the door's exit. The two templates need only
 * waitFor, lastStretch and type from a line, and report failure through why, without a test
 * assertion, so they can also run in a caller's thread.
 */
#include "play_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/ssh_client.h"
#include "support/dos_text.h"

namespace fs = std::filesystem;

fs::path makeNodeDir(const std::string& name) {
  std::string pattern = "/tmp/parrotone-" + name + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's in pattern, so the path is taken from pattern
  // afterwards.
  if (!mkdtemp(pattern.data())) return {};
  const fs::path dir(pattern);
  fs::create_directories(dir / "node1");
  std::ofstream(dir / "node1" / "DOOR.SYS", std::ios::binary)
      << DoorSys{.comPort = "COM1:", .baudRate = "38400", .node = "1", .userName = "Night Owl",
                 .minutesLeft = "60", .graphics = "GR", .blank = "0"}
             .text();
  std::ofstream(dir / "door.cfg", std::ios::binary)
      << DoorConfig{.dropDir = "node1", .bbsName = "The Test BBS", .sysopName = "The Sysop"}.text();
  return dir;
}

namespace {
constexpr const char* kLitCell = "\x1b[0;1;37;41m";  // white on red: a lit key face
}  // namespace

// Digits come out in the order they were lit, repeats included. A colour code followed by anything
// but 1 to 9, or by the end of the text, adds nothing.
std::string litDigits(const std::string& text) {
  std::string digits;
  const std::string lit(kLitCell);
  for (size_t at = text.find(lit); at != std::string::npos; at = text.find(lit, at + 1)) {
    const char c = at + lit.size() < text.size() ? text[at + lit.size()] : '\0';
    if (c >= '1' && c <= '9') digits.push_back(c);
  }
  return digits;
}

namespace {
constexpr int kStepMs = 60 * 1000;

bool failWith(std::string& why, const std::string& reason) {
  why = reason;
  return false;
}
}  // namespace

template <typename Line>
bool playToTheMissedScreen(Line& door, int target, std::string& why) {
  auto fail = [&why](const std::string& reason) { return failWith(why, reason); };
  if (!door.waitFor("pause", kStepMs)) return fail("no version screen");
  door.type(" 4");  // the menu's prompt takes the 4 that is already waiting
  for (int level = 1;; ++level) {
    if (!door.waitFor("(Computer's Turn)", kStepMs)) return fail("no computer's turn at level " + std::to_string(level));
    if (!door.waitFor("(Your Turn)", kStepMs)) return fail("no caller's turn at level " + std::to_string(level));
    // The last stretch runs from "(Computer's Turn)" to "(Your Turn)", so it holds this level's
    // digits alone; another wait between the two would shorten it. Level 3 must light three cells.
    const std::string digits = litDigits(door.lastStretch());
    if (static_cast<int>(digits.size()) != level)
      return fail("level " + std::to_string(level) + " lit " + std::to_string(digits.size()) + " cells");
    // With target 2, levels 1 and 2 are repeated correctly and level 3 is missed; target 0 misses
    // at once.
    if (level > target) {
      // A first digit of 4 becomes 5, and 9 wraps round to 1, so the key is wrong but still a
      // digit of the pad.
      door.type(std::string(1, static_cast<char>('1' + (digits[0] - '0') % 9)));  // any other digit
      break;
    }
    door.type(digits);
  }
  if (!door.waitFor("(PRESS ENTER)", kStepMs)) return fail("no missed screen");
  door.type("\r");
  return true;
}

template <typename Line>
bool playGame(Line& door, int target, std::string& why) {
  if (!playToTheMissedScreen(door, target, why)) return false;
  if (!door.waitFor("USERNAME", kStepMs) || !door.waitFor("(PRESS ENTER)", kStepMs)) return failWith(why, "no score table");
  door.type("\r");
  return true;
}

// The template bodies are in this file only, so each pairing of function and line type used
// elsewhere must be listed here, or it will not link.
template bool playToTheMissedScreen(LoopbackDoor&, int, std::string&);
template bool playGame(LoopbackDoor&, int, std::string&);
template bool playGame(SshClient&, int, std::string&);

namespace {
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
}  // namespace

void playOnBbs(const std::string& dir, const std::string& bbsName, const std::string& caller, int target) {
  writeFile(fs::path(dir) / "NODE1" / "DOOR.SYS",
            DoorSys{.comPort = "COM1:", .baudRate = "38400", .userName = caller, .minutesLeft = "60",
                    .graphics = "GR", .blank = "0"}
                .text());
  writeFile(fs::path(dir) / "door.cfg", DoorConfig{.bbsName = bbsName}.text());
  LoopbackDoor door;
  // A failed ASSERT leaves only this function; the calling test goes on unless it checks
  // HasFatalFailure.
  ASSERT_TRUE(door.start(dir, {"--log=door.log", "door.cfg"}, dir + "/door.out"));
  std::string why;
  ASSERT_TRUE(playGame(door, target, why)) << why;
  door.type("3");
  EXPECT_EQ(door.waitExit(30 * 1000), 0);
}
