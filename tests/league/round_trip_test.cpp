// Scores go from two members to the hub and back, through the outbound and
// inbound directories, and every BBS ends with the whole league's table.
#include <gtest/gtest.h>

#include "support/league_net.h"
#include "scoreboard/scores_command.h"
#include "support/temp_dir.h"

namespace {

class LeagueRoundTrip : public TempDirTest {};

// The strings belong to this function's own copy of args, and argv points into them. The program
// name has to be inserted before the pointers are taken, since the insertion may move the strings.
ScoresRun scores(std::vector<std::string> args) {
  args.insert(args.begin(), "parrotone-scores");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return runScoresCommand(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST_F(LeagueRoundTrip, EveryMemberEndsWithTheScoresOfAll) {
  LeagueNet net(dir_, {"Parrot Hub", "Night Owl BBS", "The Keep"});
  net.queueScore(1, 9, "NIGHT OWL");
  net.queueScore(1, 4, "ALICE APPLE");
  net.queueScore(2, 12, "J\x99RG M\x9ALLER");  // CP437 Ö and Ü
  net.queueScore(2, 4, "BOB BROWN");
  net.queueScore(0, 7, "HUB HERO");

  // The members' scores only wait in their outbounds here. The hub's send already puts its own
  // score into a table and addresses that to both members, before it has seen any of theirs.
  for (size_t bbs : {1, 2, 0}) EXPECT_EQ(net.send(bbs).exitCode, 0) << net.log(bbs);
  EXPECT_EQ(net.deliverFrom(1), std::vector<std::string>{"parrotone-2-250-2-0-0000000001.lgp"});
  EXPECT_EQ(net.deliverFrom(2), std::vector<std::string>{"parrotone-2-250-3-0-0000000001.lgp"});
  const LeagueCommandRun toss = net.toss(0);
  EXPECT_EQ(toss.exitCode, 0) << toss.err;
  EXPECT_EQ(net.inbound(0), std::vector<std::string>{});

  // The order is by score, highest first, with the two scores of 4 at the end. The names queued as
  // CP437 bytes are expected here as UTF-8, so \x99 has become Ö.
  const std::vector<std::string> league = {"JÖRG MÜLLER 12 The Keep", "NIGHT OWL 9 Night Owl BBS",
                                           "HUB HERO 7 Parrot Hub", "ALICE APPLE 4 Night Owl BBS",
                                           "BOB BROWN 4 The Keep"};
  EXPECT_EQ(entriesOf(net.table(0)), league) << net.log(0);
  // The hub's tables after its own send and after the toss, to each member.
  EXPECT_EQ(net.deliverFrom(0).size(), 4u);
  for (size_t member : {1, 2}) {
    EXPECT_EQ(net.toss(member).exitCode, 0);
    EXPECT_EQ(entriesOf(net.table(member)), league) << net.log(member);
    EXPECT_EQ(net.inbound(member), std::vector<std::string>{});
  }

  // The bulletin is made from a member's own table file. --top=4 leaves out BOB BROWN, the fifth
  // entry, and the names come out in CP437 again, where each letter takes one byte and the columns
  // stay aligned.
  const ScoresRun bulletin = scores({"--league", "--format=text", "--top=4", net.bbs(1).dir + "/LEAGUE.DAT"});
  EXPECT_EQ(bulletin.exitCode, 0) << bulletin.err;
  EXPECT_EQ(bulletin.out,
            "Parrotone league: Parrot League\n\n"
            "Place  Name                       BBS                   Score\n"
            "    1  J\x99RG M\x9ALLER                The Keep                 12\n"
            "    2  NIGHT OWL                  Night Owl BBS             9\n"
            "    3  HUB HERO                   Parrot Hub                7\n"
            "    4  ALICE APPLE                Night Owl BBS             4\n");

  // Nothing new: nothing leaves, and the table stays.
  const std::string before = net.tableBytes(0);
  // The scores queued earlier were all taken up by the first sends, so a second send finds no work
  // and must not make a packet or renumber the table.
  for (size_t bbs : {1, 0}) EXPECT_EQ(net.send(bbs).exitCode, 0);
  EXPECT_EQ(net.deliverFrom(1), std::vector<std::string>{});
  EXPECT_EQ(net.deliverFrom(0), std::vector<std::string>{});
  EXPECT_EQ(net.tableBytes(0), before);
}

TEST_F(LeagueRoundTrip, TheSamePacketTwiceIsMergedOnce) {
  LeagueNet net(dir_, {"Parrot Hub", "Night Owl BBS"});
  net.queueScore(1, 9, "NIGHT OWL");
  ASSERT_EQ(net.send(1).exitCode, 0);
  // The packet waits in a directory named after the receiver, 2:250/1, while its file name carries
  // the sender, 2:250/2, and the sequence.
  const std::string packet = net.bbs(1).dir + "/LEAGUE.OUT/2-250-1-0/parrotone-2-250-2-0-0000000001.lgp";
  // The bytes are read before the delivery, so the test does not depend on the packet still being
  // there afterwards.
  const std::string copy = fileText(packet);
  net.deliverFrom(1);
  ASSERT_EQ(net.toss(0).exitCode, 0);
  const std::string merged = net.tableBytes(0);

  // The mailer brings it again, under its own name and under a second one.
  for (const char* name : {"parrotone-2-250-2-0-0000000001.lgp", "PARROTONE-2-250-2-0-0000000001.LGP.1"}) {
    // The second name is in capitals and has a number added, and it must still be recognised as a
    // league packet. The toss removes both copies: sequence 1 is the last one merged and the
    // content is the same, so this is a harmless repeat and nothing to set aside.
    writeFile(net.bbs(0).dir + "/in/" + name, copy);
    ASSERT_EQ(net.toss(0).exitCode, 0);
    EXPECT_EQ(net.inbound(0), std::vector<std::string>{}) << name;
    EXPECT_EQ(net.setAside(0), std::vector<std::string>{}) << name;
    EXPECT_EQ(net.tableBytes(0), merged) << name;
  }
  EXPECT_NE(net.log(0).find("removed PARROTONE-2-250-2-0-0000000001.LGP.1: sequence 1 from 2:250/2 (Night Owl BBS) "
                            "is merged already"),
            std::string::npos)
      << net.log(0);
  EXPECT_EQ(entriesOf(net.table(0)), std::vector<std::string>{"NIGHT OWL 9 Night Owl BBS"});
}
