// A game that ends on a full disk: the built door, its files limited to
// 1 KB (RLIMIT_FSIZE standing in for a full disk or a quota), plays a game
// whose score moves the table down. The write fails, the door ends with the
// run-time error for a disk write (101) with the caller's farewell and the
// log's line, and SCORES.DAT is the old table, byte for byte, with no
// temporary file left beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "play_game.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kRecordSize = 258;

std::string record(int score, const std::string& name) {
  std::string bytes(kRecordSize, '\0');
  bytes[0] = static_cast<char>(score & 0xFF);
  bytes[1] = static_cast<char>((score >> 8) & 0xFF);
  bytes[2] = static_cast<char>(name.size());
  bytes.replace(3, name.size(), name);
  return bytes;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(ScoresOnAFullDisk, AFailedWriteLeavesTheOldTableAsItWas) {
  const fs::path dir = makeNodeDir("full");
  ASSERT_FALSE(dir.empty());
  // A score of 2 enters at position 4 and moves six callers down: a table
  // cut at 1 KB would have lost DAVE.
  std::string oldTable;
  int position = 0;
  for (const char* name : {"ALICE", "BOB", "CAROL", "DAVE", "ERIN", "FRANK", "GRACE", "HEIDI", "IVAN", "JUDY"})
    oldTable += record(position++ == 0 ? 3 : position <= 3 ? 2 : 1, name);
  std::ofstream(dir / "SCORES.DAT", std::ios::binary) << oldTable;
  fs::permissions(dir / "SCORES.DAT", fs::perms(0640));

  LoopbackDoor door;
  door.limitFileSize(1024);
  const fs::path log = dir / "events.log";
  ASSERT_TRUE(door.start(dir.string(), {"--log=" + log.string(), "door.cfg"}, (dir / "door.out").string()));
  std::string why;
  const bool played = playToTheMissedScreen(door, 2, why);
  EXPECT_TRUE(played) << why;
  EXPECT_EQ(door.waitExit(30 * 1000), 101) << readFile(dir / "door.out");
  EXPECT_NE(door.received.find("Sorry, an error has ended the game!"), std::string::npos) << "the caller's farewell";
  EXPECT_NE(readFile(log).find("runtime error 101 disk write error, file SCORES.DAT\n"), std::string::npos)
      << readFile(log);

  EXPECT_EQ(readFile(dir / "SCORES.DAT") == oldTable, true)
      << "SCORES.DAT is " << fs::file_size(dir / "SCORES.DAT") << " bytes, not the old table";
  EXPECT_EQ(fs::status(dir / "SCORES.DAT").permissions(), fs::perms(0640));
  std::vector<std::string> beside;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    if (entry.path().filename() != "SCORES.DAT" && entry.path().filename().string().starts_with("SCORES"))
      beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{}) << "no temporary file is left";

  std::error_code ignored;
  if (!HasFailure()) fs::remove_all(dir, ignored);
}

}  // namespace
