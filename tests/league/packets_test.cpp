// The hub's tosser on packets good and bad: each bad one is moved aside
// with a log line that says why, and leaves the table as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "support/league_net.h"
#include "league/packet.h"
#include "league/signing.h"
#include "support/temp_dir.h"

namespace {

class LeaguePackets : public TempDirTest {};

std::string secretKeyOf(const TestBbs& bbs) {
  std::string key = fileText(bbs.dir + "/LEAGUE.KEY");
  key.pop_back();
  return key;
}

// A packet's bytes with the body as given, signed with the key.
std::string signedBody(const std::string& body, const std::string& secretKey) {
  const std::string signedPart = "parrotone-league 1\n" + body + "\n";
  return signedPart + "signature " + signatureHex(signedPart, secretKey) + "\n";
}

Packet scoresPacket(int64_t sequence, const std::string& league = "Parrot League") {
  return {league, PacketKind::Scores, {2, 250, 2, 0}, "Night Owl BBS", sequence,
          {{"NIGHT OWL", 9, "2026-12-21", {}, {}}}};
}

std::string bodyOf(const Packet& packet, const std::string& key) {
  const std::string bytes = packetBytes(packet, key);
  const size_t start = bytes.find('\n') + 1;
  return bytes.substr(start, bytes.find('\n', start) - start);
}

std::string withField(const Packet& packet, const std::string& key, const std::string& pointer,
                      const nlohmann::json& value) {
  nlohmann::json body = nlohmann::json::parse(bodyOf(packet, key));
  body[nlohmann::json::json_pointer(pointer)] = value;
  return signedBody(body.dump(), key);
}

}  // namespace

TEST_F(LeaguePackets, BadPacketsAreMovedAsideWithTheReasonAndChangeNothing) {
  LeagueNet net(dir_, {"Parrot Hub", "Night Owl BBS"});
  const std::string key = secretKeyOf(net.bbs(1));
  const std::string hubKey = secretKeyOf(net.bbs(0));
  const std::string stranger = newKeyPair().secretKeyHex;
  // Sequences 1 and 2 are merged before each case.
  for (int64_t sequence : {1, 2}) {
    writeFile(net.bbs(0).dir + "/in/" + packetFileName(scoresPacket(sequence)), packetBytes(scoresPacket(sequence), key));
    ASSERT_EQ(net.toss(0).exitCode, 0);
  }
  const std::string good = packetBytes(scoresPacket(3), key);
  Packet fromStranger = scoresPacket(1);
  fromStranger.from = {2, 250, 9, 0};
  Packet table = scoresPacket(3);
  table.kind = PacketKind::Table;
  table.entries[0].bbs = "Night Owl BBS";
  table.entries[0].address = {2, 250, 2, 0};

  struct Case {
    const char* what;
    std::string bytes;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"bad signature", packetBytes(scoresPacket(3), stranger), "bad signature: not signed by the key of 2:250/2"},
      {"signed by the hub", packetBytes(scoresPacket(3), hubKey), "bad signature"},
      {"a changed score", [&] { std::string b = good; b.replace(b.find("\"score\":9"), 9, "\"score\":99"); return b; }(),
       "bad signature"},
      {"wrong league", packetBytes(scoresPacket(3, "Other League"), key), "wrong league: Other League, not Parrot League"},
      {"replayed sequence", packetBytes(scoresPacket(1), key),
       "replayed: sequence 1 from 2:250/2, and 2 is merged"},
      {"gap", packetBytes(scoresPacket(5), key), "gap: sequence 5 from 2:250/2, expected 3"},
      {"oversize", good + std::string(kMostPacketBytes, ' '), "oversize: more than 262144 bytes"},
      {"truncated", good.substr(0, good.size() - 40), "truncated: it has no whole signature line"},
      {"cut in the entries", good.substr(0, 60), "truncated: it ends inside the entries"},
      {"another version", "parrotone-league 2\n{}\nsignature x\n", "format version 2 is not known"},
      {"not a packet", "PK\x03\x04", "not a league packet"},
      {"unknown sender", packetBytes(fromStranger, stranger), "unknown sender 2:250/9"},
      {"a table from a member", packetBytes(table, key), "a table, which only the hub sends"},
      {"score 0", withField(scoresPacket(3), key, "/entries/0/score", 0),
       "bad field: entry 1: score is not a whole number 1-32767"},
      {"score too high", withField(scoresPacket(3), key, "/entries/0/score", 40000), "bad field: entry 1: score"},
      {"no date", withField(scoresPacket(3), key, "/entries/0/date", "21.12.2026"),
       "bad field: entry 1: date is not YYYY-MM-DD"},
      {"a control character in a name", withField(scoresPacket(3), key, "/entries/0/name", "NIGHT\x1B[2JOWL"),
       "bad field: entry 1: name"},
      {"an unknown field", withField(scoresPacket(3), key, "/entries/0/shell", "rm -rf /"),
       "bad field: entry 1: unknown field shell"},
      {"no entries", withField(scoresPacket(3), key, "/entries", nlohmann::json::array()),
       "bad field: a packet of scores holds no entry"},
      {"too many entries",
       withField(scoresPacket(3), key, "/entries",
                 nlohmann::json::array_t(kMostPacketEntries + 1,
                                         {{"name", "A"}, {"score", 1}, {"date", "2026-12-21"}})),
       "bad field: 257 entries, at most 256"},
      {"a sequence of 0", withField(scoresPacket(3), key, "/sequence", 0), "bad field: sequence"},
      {"not JSON", signedBody("{\"from\":\"2:250/2\",", key), "bad field: the entries are not JSON"},
      {"nested deeply", signedBody(std::string(100000, '[') + std::string(100000, ']'), key), "bad field"},
  };
  const std::string tableBefore = net.tableBytes(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "parrotone-2-250-2-0-0000000003.lgp";
    writeFile(net.bbs(0).dir + "/in/" + name, c.bytes);
    const LeagueCommandRun toss = net.toss(0);
    EXPECT_EQ(toss.exitCode, 0) << toss.err;
    EXPECT_EQ(net.inbound(0), std::vector<std::string>{});
    EXPECT_EQ(net.tableBytes(0), tableBefore);
    const std::vector<std::string> aside = net.setAside(0);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fileText(net.bbs(0).dir + "/LEAGUE.BAD/" + aside.back()), c.bytes);
    const std::string log = net.log(0);
    const std::string last = log.substr(log.rfind('\n', log.size() - 2) + 1);
    EXPECT_NE(last.find("rejected " + name + ": " + c.why), std::string::npos) << last;
    EXPECT_NE(last.find("; moved to " + net.bbs(0).dir + "/LEAGUE.BAD/" + aside.back()), std::string::npos) << last;
    std::filesystem::remove_all(net.bbs(0).dir + "/LEAGUE.BAD");
  }

  // What is no plain file is set aside too, and the toss goes on.
  std::filesystem::create_directory(net.bbs(0).dir + "/in/parrotone-a-directory.lgp");
  std::filesystem::create_symlink("/etc/passwd", net.bbs(0).dir + "/in/parrotone-a-link.lgp");
  EXPECT_EQ(net.toss(0).exitCode, 0);
  EXPECT_EQ(net.inbound(0), std::vector<std::string>{});
  EXPECT_EQ(net.setAside(0), (std::vector<std::string>{"parrotone-a-directory.lgp", "parrotone-a-link.lgp"}));
  EXPECT_NE(net.log(0).find("rejected parrotone-a-link.lgp: cannot be read: "), std::string::npos);

  // The good one still merges after them all.
  writeFile(net.bbs(0).dir + "/in/parrotone-2-250-2-0-0000000003.lgp", good);
  ASSERT_EQ(net.toss(0).exitCode, 0);
  EXPECT_EQ(net.table(0).entries.size(), 3u);
  EXPECT_EQ(net.table(0).merged.at("2:250/2").sequence, 3);
}

TEST_F(LeaguePackets, AMemberTakesTheHubsLatestTableAndRefusesAnOlderOne) {
  LeagueNet net(dir_, {"Parrot Hub", "Night Owl BBS"});
  const std::string hubKey = secretKeyOf(net.bbs(0));
  auto tableWith = [&](int64_t sequence, int score) {
    return packetBytes({"Parrot League", PacketKind::Table, {2, 250, 1, 0}, "Parrot Hub", sequence,
                        {{"NIGHT OWL", score, "2026-12-21", "Night Owl BBS", {2, 250, 2, 0}}}},
                       hubKey);
  };
  writeFile(net.bbs(1).dir + "/in/parrotone-2-250-1-0-0000000004.lgp", tableWith(4, 9));
  ASSERT_EQ(net.toss(1).exitCode, 0);
  EXPECT_EQ(entriesOf(net.table(1)), std::vector<std::string>{"NIGHT OWL 9 Night Owl BBS"});
  EXPECT_NE(net.log(1).find("tables 1-3 never came, and this one replaces them"), std::string::npos) << net.log(1);

  writeFile(net.bbs(1).dir + "/in/parrotone-2-250-1-0-0000000003.lgp", tableWith(3, 20));
  ASSERT_EQ(net.toss(1).exitCode, 0);
  EXPECT_EQ(entriesOf(net.table(1)), std::vector<std::string>{"NIGHT OWL 9 Night Owl BBS"});
  EXPECT_NE(net.log(1).find("rejected parrotone-2-250-1-0-0000000003.lgp: replayed: sequence 3 from 2:250/1, and 4 "
                            "is merged"),
            std::string::npos);
}
