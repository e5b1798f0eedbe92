// parrotone-league init and the league file; the BSO names the packets are
// attached under; a busy outbound.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "league/league_file.h"
#include "support/league_net.h"
#include "league/outbound.h"
#include "support/temp_dir.h"

namespace {

class LeagueSetup : public TempDirTest {};

}  // namespace

TEST_F(LeagueSetup, InitWritesALeagueFileThatReadsBackAndAKeyForItsOwnerAlone) {
  LeagueNet net(dir_, {"Parrot Hub", "Night Owl BBS"});
  LeagueSettings member;
  ASSERT_EQ(readLeagueFile(net.bbs(1).dir, member), "");
  EXPECT_EQ(member.league, "Parrot League");
  EXPECT_EQ(ftnText(member.address), "2:250/2");
  EXPECT_EQ(member.bbs, "Night Owl BBS");
  EXPECT_EQ(ftnText(member.hub), "2:250/1");
  EXPECT_EQ(member.outbound, net.bbs(1).dir + "/out");
  EXPECT_EQ(member.outboundZone, 2);
  EXPECT_FALSE(member.isHub());
  std::string secret;
  EXPECT_EQ(loadSecretKey(member, secret), "");
  // The key is stored as hex, so 128 characters stand for 64 bytes.
  EXPECT_EQ(secret.size(), 128u);
  struct stat st;
  ASSERT_EQ(stat((net.bbs(1).dir + "/LEAGUE.KEY").c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions, which allow reading
  // and writing to the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The league file must not contain the secret key, which belongs in the key file alone.
  EXPECT_EQ(fileText(net.bbs(1).dir + "/LEAGUE.CFG").find(secret), std::string::npos);

  LeagueSettings hub;
  ASSERT_EQ(readLeagueFile(net.bbs(0).dir, hub), "");
  // The hub lists the other BBSs but not itself, so a league of two gives one member here.
  ASSERT_EQ(hub.members.size(), 1u);
  EXPECT_EQ(hub.members[0].publicKey, member.publicKey);
  EXPECT_EQ(hub.members[0].bbs, "Night Owl BBS");

  // Neither file is made twice.
  const LeagueCommandRun again = net.league(1, {"init", "--league=L", "--address=2:250/2", "--bbs=B", "--hub=2:250/1",
                                                "--outbound=.", "--inbound=."});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos);
  // The refused init must leave the existing key in place and readable, since the hub knows this
  // member by the matching public key.
  EXPECT_EQ(loadSecretKey(member, secret), "");

  // A key that others may read is refused, and nothing is sent with it.
  chmod((net.bbs(1).dir + "/LEAGUE.KEY").c_str(), 0644);
  // With a score waiting, send has a reason to write a packet. That LEAGUE.OUT is missing
  // afterwards shows the key was refused before any packet was made.
  net.queueScore(1, 9, "NIGHT OWL");
  const LeagueCommandRun send = net.send(1);
  EXPECT_EQ(send.exitCode, 1);
  EXPECT_NE(send.err.find("others may read the secret key; chmod 600 it"), std::string::npos) << send.err;
  EXPECT_FALSE(std::filesystem::exists(net.bbs(1).dir + "/LEAGUE.OUT"));
}

TEST_F(LeagueSetup, ALeagueFileWithAFaultNamesItsLine) {
  const std::string good =
      "league = L\naddress = 2:250/2\nbbs = B\nhub = 2:250/1\nhub-key = " + std::string(64, 'a') +
      "\noutbound = out\ninbound = in\n";
  struct Case {
    std::string text, error;
  };
  // A fault within a line is reported even when other keys are missing too, as in the cases with a
  // single line. Missing keys have no line to name, so their errors give just the key.
  for (const Case& c : std::vector<Case>{
           {good + "address = 2:250/3\n", "line 8: address is given twice"},
           {good + "colour = red\n", "line 8: unknown key colour"},
           {good + "flavour = hold\n", "line 8: flavour: expected normal or crash"},
           {"hub = 2:250\n", "line 1: hub: expected an FTN address"},
           {good + "stale-bsy = 12\n", "line 8: stale-bsy: expected a time such as 12h, 90m or 30s"},
           {good + "stale-bsy = 0h\n", "line 8: stale-bsy: expected a time"},
           {"league = L\n", "the key address is missing"},
           {"league = L\naddress = 2:250/2\nbbs = B\nhub = 2:250/1\noutbound = o\ninbound = i\n", "hub-key is missing"},
           {"hub-key = 12\n", "line 1: hub-key: expected a public key"},
           {"bbs = " + std::string(81, 'x') + "\n", "line 1: bbs: expected a name of 1-80 characters"},
       }) {
    writeFile("LEAGUE.CFG", c.text);
    LeagueSettings settings;
    const std::string error = readLeagueFile(".", settings);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  writeFile("LEAGUE.CFG", good);
  LeagueSettings settings;
  EXPECT_EQ(readLeagueFile(".", settings), "");
  // The file says just "out" and was read with "." as its directory, yet the setting holds the
  // full path, so it stays right if the working directory changes.
  EXPECT_EQ(settings.outbound, dir_ + "/out");  // beside the league file
}

TEST_F(LeagueSetup, PacketsAreAttachedUnderTheNodesBsoNames) {
  LeagueSettings s;
  s.outbound = "/spool/outbound";
  s.outboundZone = 2;
  struct Case {
    FtnAddress to;
    Flavour flavour;
    std::string reference;
  };
  // Net and node are written as four hex digits each: 5020 is 139c and 1042 is 0412. A zone other
  // than outboundZone adds a suffix of three hex digits, so zone 21 gives .015. A point gets a
  // file of eight hex digits in its node's .pnt directory, and the flavour picks .flo or .clo.
  for (const Case& c : std::vector<Case>{
           {{2, 250, 1, 0}, Flavour::Normal, "/spool/outbound/00fa0001.flo"},
           {{2, 5020, 1042, 0}, Flavour::Crash, "/spool/outbound/139c0412.clo"},
           {{3, 633, 280, 0}, Flavour::Normal, "/spool/outbound.003/02790118.flo"},
           {{21, 1, 100, 0}, Flavour::Normal, "/spool/outbound.015/00010064.flo"},
           {{2, 250, 1, 12}, Flavour::Normal, "/spool/outbound/00fa0001.pnt/0000000c.flo"},
       }) {
    s.flavour = c.flavour;
    EXPECT_EQ(referenceFilePath(s, c.to), c.reference);
  }
  EXPECT_EQ(busyFlagPath(s, {2, 250, 1, 0}), "/spool/outbound/00fa0001.bsy");
}

TEST_F(LeagueSetup, ABusyOutboundGetsThePacketAtTheNextSend) {
  LeagueNet net(dir_, {"Parrot Hub", "Night Owl BBS"});
  net.queueScore(1, 9, "NIGHT OWL");
  // An empty flag names no process, and this one is new, so it has to be respected.
  writeFile(net.bbs(1).dir + "/out/00fa0001.bsy", "");  // the mailer is in a session with the hub
  ASSERT_EQ(net.send(1).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(net.bbs(1).dir + "/out/00fa0001.flo"));
  EXPECT_NE(net.log(1).find("the outbound of 2:250/1 is busy"), std::string::npos) << net.log(1);

  std::filesystem::remove(net.bbs(1).dir + "/out/00fa0001.bsy");
  writeFile(net.bbs(1).dir + "/out/00fa0001.flo", "^/spool/mail/0000001f.pkt\n");  // a tosser's netmail
  // No new score is queued after the flag is gone. The packet made by the first send was kept and
  // is attached now.
  ASSERT_EQ(net.send(1).exitCode, 0);
  ASSERT_EQ(net.send(1).exitCode, 0);  // listed once only
  // The line that was there stays first and the packet is added after it. The ^ tells the mailer
  // to delete the file once it is sent.
  EXPECT_EQ(fileText(net.bbs(1).dir + "/out/00fa0001.flo"),
            "^/spool/mail/0000001f.pkt\n^" + net.bbs(1).dir + "/LEAGUE.OUT/2-250-1-0/parrotone-2-250-2-0-0000000001.lgp\n");
  // The send holds a busy flag of its own while it changes the reference file, and has to take it
  // away again or the mailer would stay locked out.
  EXPECT_FALSE(std::filesystem::exists(net.bbs(1).dir + "/out/00fa0001.bsy"));
}
