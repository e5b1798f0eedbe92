// The league over a real mailer: a hub and two members, each with its own
// binkd on a loopback port and its own outbound and inbound. Scores go
// from the members to the hub and the hub's table back in binkd sessions,
// and what binkd carries that is forged, replayed or cut short the hub's
// toss sets aside without a change to its table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "binkd_node.h"
#include "league/packet.h"
#include "league/signing.h"
#include "play_game.h"
#include "scoreboard/scores_command.h"
#include "support/door_process.h"
#include "support/league_net.h"

namespace fs = std::filesystem;

namespace {

const std::string kHub = "2:250/1";

ScoresRun scores(std::vector<std::string> args) {
  args.insert(args.begin(), "parrotone-scores");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return runScoresCommand(static_cast<int>(argv.size()), argv.data());
}

std::string lastLine(std::string log) {
  if (!log.empty() && log.back() == '\n') log.pop_back();
  return log.substr(log.rfind('\n') + 1);
}

class LeagueMailer : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string binkd = BinkdNode::program();
    ASSERT_TRUE(!binkd.empty() && access(binkd.c_str(), X_OK) == 0)
        << "binkd, the mailer of this test, is not installed: run scripts/setup.sh --tests and configure the build again";
    char pattern[] = "/tmp/parrotone-mailer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    net_ = std::make_unique<LeagueNet>(root_, std::vector<std::string>{"Parrot Hub", "Night Owl BBS", "The Keep"});
    std::vector<int> ports;
    while (ports.size() < net_->size()) {
      const int port = freeLoopbackPort();
      if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    }
    // The hub has a link to each member, each member one to the hub, each
    // link with a session password of its own.
    std::vector<BinkdLink> members;
    for (size_t m = 1; m < net_->size(); ++m)
      members.push_back({bbs(m).address, ports[m], "secret-" + std::to_string(m + 1)});
    for (size_t i = 0; i < net_->size(); ++i) {
      const std::vector<BinkdLink> links =
          i == 0 ? members : std::vector<BinkdLink>{{kHub, ports[0], members[i - 1].password}};
      nodes_.push_back(std::make_unique<BinkdNode>(bbs(i).dir, bbs(i).address, bbs(i).name, ports[i], links));
      ASSERT_EQ(nodes_.back()->startServer(), "");
    }
  }
  void TearDown() override {
    nodes_.clear();
    if (!HasFailure() && !root_.empty()) fs::remove_all(root_);
  }

  const TestBbs& bbs(size_t i) const { return net_->bbs(i); }
  LeagueNet& net() { return *net_; }
  BinkdNode& binkd(size_t i) { return *nodes_[i]; }
  // The reference files in the BBS's outbound: what waits for its mailer.
  std::vector<std::string> waiting(size_t i) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(bbs(i).dir + "/out")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void expectTables(const std::vector<std::string>& league) {
    for (size_t i = 0; i < net_->size(); ++i) EXPECT_EQ(entriesOf(net_->table(i)), league) << net_->log(i);
  }

  std::string root_;
  std::unique_ptr<LeagueNet> net_;
  std::vector<std::unique_ptr<BinkdNode>> nodes_;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(LeagueMailer, EachMembersTableHoldsBothMembersScores) {
  playOnBbs(bbs(1).dir, bbs(1).name, "Night Owl", 2);
  ASSERT_FALSE(HasFatalFailure());
  net().queueScore(2, 12, "J\x99RG M\x9ALLER");  // CP437 Ö and Ü

  // Each member sends and calls the hub, whose binkd takes the packet.
  for (size_t member : {1, 2}) {
    ASSERT_EQ(net().send(member).exitCode, 0) << net().log(member);
    EXPECT_EQ(waiting(member), Names{"00fa0001.flo"});
    ASSERT_EQ(binkd(member).poll(kHub), "");
    EXPECT_EQ(waiting(member), Names{});
  }
  EXPECT_EQ(net().inbound(0), (Names{"parrotone-2-250-2-0-0000000001.lgp", "parrotone-2-250-3-0-0000000001.lgp"}))
      << binkd(0).log();
  ASSERT_EQ(net().toss(0).exitCode, 0) << net().log(0);
  // The hub's table waits for each member until it calls again.
  EXPECT_EQ(waiting(0), (Names{"00fa0002.flo", "00fa0003.flo"}));
  for (size_t member : {1, 2}) {
    ASSERT_EQ(binkd(member).poll(kHub), "");
    EXPECT_EQ(net().inbound(member), Names{"parrotone-2-250-1-0-0000000001.lgp"}) << binkd(member).log();
    ASSERT_EQ(net().toss(member).exitCode, 0) << net().log(member);
  }
  EXPECT_EQ(waiting(0), Names{});
  expectTables({"JÖRG MÜLLER 12 The Keep", "NIGHT OWL 2 Night Owl BBS"});

  // A later score; this time the hub's binkd calls each member's.
  net().queueScore(1, 4, "ALICE APPLE");
  ASSERT_EQ(net().send(1).exitCode, 0);
  ASSERT_EQ(binkd(1).poll(kHub), "");
  ASSERT_EQ(net().toss(0).exitCode, 0) << net().log(0);
  ASSERT_EQ(binkd(0).poll(), "");
  EXPECT_EQ(waiting(0), Names{});
  for (size_t member : {1, 2}) {
    EXPECT_EQ(net().inbound(member), Names{"parrotone-2-250-1-0-0000000002.lgp"}) << binkd(member).log();
    ASSERT_EQ(net().toss(member).exitCode, 0) << net().log(member);
  }
  expectTables({"JÖRG MÜLLER 12 The Keep", "ALICE APPLE 4 Night Owl BBS", "NIGHT OWL 2 Night Owl BBS"});

  for (size_t member : {1, 2}) {
    const ScoresRun bulletin = scores({"--league", "--format=text", bbs(member).dir + "/LEAGUE.DAT"});
    EXPECT_EQ(bulletin.exitCode, 0) << bulletin.err;
    EXPECT_EQ(bulletin.out,
              "Parrotone league: Parrot League\n\n"
              "Place  Name                       BBS                   Score\n"
              "    1  J\x99RG M\x9ALLER                The Keep                 12\n"
              "    2  ALICE APPLE                Night Owl BBS             4\n"
              "    3  NIGHT OWL                  Night Owl BBS             2\n");
    std::cout << bbs(member).name << "'s bulletin:\n" << bulletin.out;
  }
}

TEST_F(LeagueMailer, ForgedReplayedAndTruncatedPacketsAreSetAsideAndChangeNothing) {
  // Two packets of 2:250/2 merged on the hub, the hub's table sent.
  std::string first;
  for (int score : {6, 7}) {
    net().queueScore(1, score, "NIGHT OWL");
    ASSERT_EQ(net().send(1).exitCode, 0);
    if (first.empty()) first = fileText(bbs(1).dir + "/LEAGUE.OUT/2-250-1-0/parrotone-2-250-2-0-0000000001.lgp");
    ASSERT_EQ(binkd(1).poll(kHub), "");
    ASSERT_EQ(net().toss(0).exitCode, 0) << net().log(0);
  }
  ASSERT_EQ(binkd(0).poll(), "");
  ASSERT_EQ(net().table(0).merged.at("2:250/2").sequence, 2) << net().log(0);

  std::string key = fileText(bbs(1).dir + "/LEAGUE.KEY");
  key.pop_back();
  const Packet next{"Parrot League", PacketKind::Scores, {2, 250, 2, 0}, "Night Owl BBS", 3,
                    {{"NIGHT OWL", 32767, "2026-12-21", {}, {}}}};
  const std::string good = packetBytes(next, key);
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"forged", packetFileName(next), packetBytes(next, newKeyPair().secretKeyHex),
       "bad signature: not signed by the key of 2:250/2"},
      {"replayed", "parrotone-2-250-2-0-0000000001.lgp", first, "replayed: sequence 1 from 2:250/2, and 2 is merged"},
      {"truncated", packetFileName(next), good.substr(0, good.size() - 40),
       "truncated: it has no whole signature line"},
  };
  const std::string tableBefore = net().tableBytes(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Listed in the member's outbound, the file goes as the league's own do.
    const std::string file = bbs(1).dir + "/by-hand/" + c.name;
    fs::create_directories(bbs(1).dir + "/by-hand");
    std::ofstream(file, std::ios::binary) << c.bytes;
    std::ofstream(bbs(1).dir + "/out/00fa0001.flo", std::ios::app) << "^" << file << "\n";
    ASSERT_EQ(binkd(1).poll(kHub), "");
    ASSERT_EQ(net().inbound(0), Names{c.name}) << binkd(0).log();

    ASSERT_EQ(net().toss(0).exitCode, 0);
    EXPECT_EQ(net().inbound(0), Names{});
    EXPECT_EQ(net().tableBytes(0), tableBefore);
    EXPECT_EQ(waiting(0), Names{});  // no table for the members
    const std::string line = lastLine(net().log(0));
    std::cout << line << "\n";
    const std::string movedTo = "; moved to ";
    ASSERT_NE(line.find("rejected " + c.name + ": " + c.why + movedTo + bbs(0).dir + "/LEAGUE.BAD/"),
              std::string::npos)
        << line;
    EXPECT_EQ(fileText(line.substr(line.find(movedTo) + movedTo.size())), c.bytes);
  }
}
