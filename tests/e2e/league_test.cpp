// Games played on the built door of two member BBSes reach the hub's
// league table and come back to both members in the hub's table.
#include <gtest/gtest.h>

#include <filesystem>

#include "play_game.h"
#include "support/league_net.h"

namespace fs = std::filesystem;

TEST(League, ScoresOfTheDoorsOfTwoMembersReachEveryTable) {
  char pattern[] = "/tmp/parrotone-league-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  LeagueNet net(pattern, {"Parrot Hub", "Night Owl BBS", "The Keep"});
  playOnBbs(net.bbs(1).dir, net.bbs(1).name, "Night Owl", 2);
  playOnBbs(net.bbs(2).dir, net.bbs(2).name, "Bob Brown", 1);
  ASSERT_FALSE(HasFatalFailure());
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
