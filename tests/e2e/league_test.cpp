// Games played on the built door of two member BBSes reach the hub's
// league table and come back to both members in the hub's table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "play_game.h"
#include "support/dos_text.h"
#include "support/league_net.h"
#include "support/loopback_door.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A caller plays one game on the BBS's door, scoring target levels.
void playOn(const TestBbs& bbs, const std::string& caller, int target) {
  writeFile(fs::path(bbs.dir) / "NODE1" / "DOOR.SYS",
            DoorSys{.comPort = "COM1:", .baudRate = "38400", .userName = caller, .minutesLeft = "60",
                    .graphics = "GR", .blank = "0"}
                .text());
  writeFile(fs::path(bbs.dir) / "door.cfg", DoorConfig{.bbsName = bbs.name}.text());
  LoopbackDoor door;
  ASSERT_TRUE(door.start(bbs.dir, {"--log=door.log", "door.cfg"}, bbs.dir + "/door.out"));
  std::string why;
  ASSERT_TRUE(playGame(door, target, why)) << why;
  door.type("3");
  EXPECT_EQ(door.waitExit(30 * 1000), 0);
}

}  // namespace

TEST(League, ScoresOfTheDoorsOfTwoMembersReachEveryTable) {
  char pattern[] = "/tmp/parrotone-league-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  LeagueNet net(pattern, {"Parrot Hub", "Night Owl BBS", "The Keep"});
  playOn(net.bbs(1), "Night Owl", 2);
  playOn(net.bbs(2), "Bob Brown", 1);
  EXPECT_NE(fileText(net.bbs(1).dir + "/door.log").find("league: score 2 queued"), std::string::npos);

  for (size_t member : {1, 2}) {
    ASSERT_EQ(net.send(member).exitCode, 0) << net.log(member);
    net.deliverFrom(member);
  }
  ASSERT_EQ(net.toss(0).exitCode, 0) << net.log(0);
  net.deliverFrom(0);
  const std::vector<std::string> league = {"NIGHT OWL 2 Night Owl BBS", "BOB BROWN 1 The Keep"};
  for (size_t bbs : {0, 1, 2}) {
    if (bbs != 0) {
      ASSERT_EQ(net.toss(bbs).exitCode, 0) << net.log(bbs);
    }
    EXPECT_EQ(entriesOf(net.table(bbs)), league) << net.log(bbs);
  }
  if (!HasFailure()) fs::remove_all(pattern);
}
