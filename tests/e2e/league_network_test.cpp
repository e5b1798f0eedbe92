// The league over a faulty network: a hub and two members, each in a
// network namespace of its own with its own binkd, on a bridge. A member
// is cut off for a round, a link drops in the middle of a transfer, and a
// member's binkd is down while the hub calls. Once each fault is healed and
// every side has polled and tossed, every BBS shows the same table, each
// score in it once, and nothing is set aside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>

#include "binkd_node.h"
#include "network_lab.h"
#include "scoreboard/scores_command.h"
#include "support/door_process.h"
#include "support/league_net.h"

namespace fs = std::filesystem;

namespace {

const std::string kHub = "2:250/1";
constexpr int kBinkpPort = 24554;  // in the lab's namespaces, where no one else listens
constexpr int kMostHealingRounds = 5;

std::string bulletin(const std::string& tableFile) {
  std::vector<std::string> args = {"parrotone-scores", "--league", "--format=json", "--top=100", tableFile};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  const ScoresRun run = runScoresCommand(static_cast<int>(argv.size()), argv.data());
  return run.exitCode == 0 ? run.out : "parrotone-scores failed: " + run.err;
}

bool waitFor(const std::function<bool()>& done, int64_t ms) {
  const int64_t deadline = nowMs() + ms;
  while (!done()) {
    if (nowMs() > deadline) return false;
    usleep(20 * 1000);
  }
  return true;
}

class LeagueNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string binkd = BinkdNode::program();
    ASSERT_TRUE(!binkd.empty() && access(binkd.c_str(), X_OK) == 0)
        << "binkd, the mailer of this test, is not installed: run scripts/setup.sh and configure the build again";
    lab_ = std::make_unique<NetworkLab>(3);
    ASSERT_EQ(lab_->error(), "") << "the test network cannot be made";
    char pattern[] = "/tmp/parrotone-network-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    net_ = std::make_unique<LeagueNet>(root_, std::vector<std::string>{"Parrot Hub", "Night Owl BBS", "The Keep"});
    std::vector<BinkdLink> members;
    for (size_t m = 1; m < 3; ++m)
      members.push_back({bbs(m).address, kBinkpPort, "secret-" + std::to_string(m + 1), lab_->host(m)});
    for (size_t i = 0; i < 3; ++i) {
      const std::vector<BinkdLink> links =
          i == 0 ? members : std::vector<BinkdLink>{{kHub, kBinkpPort, members[i - 1].password, lab_->host(0)}};
      // A session whose link dropped ends in seconds.
      const BinkdPlace place{lab_->host(i), lab_->netnsPath(i), {"connect-timeout 3", "timeout 8"}};
      nodes_.push_back(std::make_unique<BinkdNode>(bbs(i).dir, bbs(i).address, bbs(i).name, kBinkpPort, links, place));
      ASSERT_EQ(nodes_.back()->startServer(), "");
    }
  }
  void TearDown() override {
    nodes_.clear();
    lab_.reset();
    if (!HasFailure() && !root_.empty()) fs::remove_all(root_);
  }

  const TestBbs& bbs(size_t i) const { return net_->bbs(i); }
  BinkdNode& binkd(size_t i) { return *nodes_[i]; }

  void queue(size_t i, int score, const std::string& name) {
    net_->queueScore(i, score, name);
    queued_.push_back(name + " " + std::to_string(score) + " " + bbs(i).name);
  }

  // Every member whose binkd runs sends and calls the hub; the hub tosses,
  // sends and calls every member; every member tosses. What the mailer
  // could not carry waits for the next round.
  void round(const std::set<size_t>& down = {}) {
    for (size_t m : {1, 2}) {
      ASSERT_EQ(net_->send(m).exitCode, 0) << net_->log(m);
      if (!down.count(m)) mailerNotes_ += binkd(m).poll(kHub);
    }
    ASSERT_EQ(net_->toss(0).exitCode, 0) << net_->log(0);
    ASSERT_EQ(net_->send(0).exitCode, 0) << net_->log(0);
    mailerNotes_ += binkd(0).poll();
    for (size_t m : {1, 2}) ASSERT_EQ(net_->toss(m).exitCode, 0) << net_->log(m);
  }

  // Why the league has not settled yet, or empty once every BBS's table is
  // the same, holds each score queued once, and nothing is set aside or
  // left in an inbound.
  std::string unsettled() const {
    const std::string hubs = bulletin(bbs(0).dir + "/LEAGUE.DAT");
    for (size_t i = 1; i < 3; ++i)
      if (bulletin(bbs(i).dir + "/LEAGUE.DAT") != hubs) return bbs(i).name + "'s table is not the hub's";
    std::vector<std::string> held = entriesOf(net_->table(0)), wanted = queued_;
    std::sort(held.begin(), held.end());
    std::sort(wanted.begin(), wanted.end());
    if (held != wanted) return "the hub's table does not hold each score once";
    for (size_t i = 0; i < 3; ++i)
      if (!net_->setAside(i).empty() || !net_->inbound(i).empty())
        return bbs(i).name + " set packets aside or left them in its inbound";
    return {};
  }

  // Rounds until the league settles; prints how many it took.
  void expectHealed(const std::string& fault) {
    for (int rounds = 1; rounds <= kMostHealingRounds; ++rounds) {
      round();
      if (HasFatalFailure()) return;
      if (unsettled().empty()) {
        std::printf("%s: healed in %d round%s\n", fault.c_str(), rounds, rounds == 1 ? "" : "s");
        return;
      }
    }
    ADD_FAILURE() << fault << ": not healed after " << kMostHealingRounds << " rounds: " << unsettled() << "\n"
                  << net_->log(0) << net_->log(1) << net_->log(2) << mailerNotes_;
  }

  std::unique_ptr<NetworkLab> lab_;
  std::string root_;
  std::unique_ptr<LeagueNet> net_;
  std::vector<std::unique_ptr<BinkdNode>> nodes_;
  std::vector<std::string> queued_;  // "NAME score BBS"
  std::string mailerNotes_;          // what the polls said went wrong
};

}  // namespace

TEST_F(LeagueNetwork, EveryTableIsTheSameOnceEachFaultHeals) {
  queue(1, 101, "NIGHT OWL");
  queue(2, 102, "BOB BROWN");
  queue(0, 103, "HUB HERO");
  expectHealed("no fault");
  ASSERT_FALSE(HasFailure());

  // A member cut off by its firewall for a round: neither its calls nor
  // the hub's get through.
  queue(2, 104, "CUT CAROL");
  queue(1, 105, "NEAR NED");
  ASSERT_EQ(lab_->cutOff(2), "");
  round();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(lab_->heal(2), "");
  EXPECT_NE(unsettled(), "") << "the cut changed nothing";
  expectHealed("a member cut off for a round");

  // A link that drops while a large packet crosses it: a slow link, cut
  // once the hub's binkd has part of the file. The names are random
  // letters, which binkd's compression cannot shrink much.
  std::mt19937 random(25);
  std::uniform_int_distribution<int> letter('A', 'Z');
  for (int i = 0; i < 60; ++i) {
    std::string name = "LONG " + std::to_string(i) + " ";
    while (name.size() < 200) name += static_cast<char>(letter(random));
    queue(1, 200 + i, name);
  }
  ASSERT_EQ(net_->send(1).exitCode, 0);
  const std::string packet = bbs(1).dir + "/LEAGUE.OUT/2-250-1-0/parrotone-2-250-2-0-0000000003.lgp";
  ASSERT_TRUE(fs::exists(packet)) << net_->log(1);
  const off_t whole = static_cast<off_t>(fs::file_size(packet));
  // At 16 kbit/s the packet takes some seconds: the cut comes 3 s in.
  ASSERT_EQ(lab_->slow(1, "16kbit"), "");
  const pid_t poll = binkd(1).startPoll(kHub);
  const std::string name = fs::path(packet).filename();
  EXPECT_TRUE(waitFor([&] { return binkd(0).log().find("receiving " + name) != std::string::npos; }, 30 * 1000))
      << "no transfer began: " << binkd(0).log();
  usleep(3000 * 1000);
  ASSERT_EQ(lab_->cutOff(1), "");
  mailerNotes_ += binkd(1).endPoll(poll);
  // Both sessions end (binkd's timeout) and give up the node's busy flag.
  EXPECT_TRUE(waitFor([&] { return !fs::exists(bbs(0).dir + "/out/00fa0002.bsy"); }, 30 * 1000));
  EXPECT_EQ(binkd(0).log().find("rcvd: " + name), std::string::npos) << "the packet came whole before the cut";
  EXPECT_TRUE(net_->inbound(0).empty()) << "a file cut short reached the inbound";
  ASSERT_EQ(lab_->heal(1), "");
  ASSERT_EQ(lab_->slow(1, ""), "");
  std::printf("the link dropped 3 s into the transfer of a packet of %lld bytes at 16 kbit/s\n",
              static_cast<long long>(whole));
  expectHealed("a link dropped in the middle of a transfer");

  // A member's binkd down while the hub calls with a new table.
  queue(0, 106, "HUB HANNA");
  binkd(2).stopServer();
  round({2});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_NE(unsettled(), "") << "the hub reached a member whose binkd is down";
  ASSERT_EQ(binkd(2).startServer(), "");
  expectHealed("a member's binkd down while the hub calls");
}
