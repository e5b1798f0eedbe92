// The tosser on packets good and bad, on the hub and on a member: each bad
// one is moved aside with a log line that says why, and leaves the table
// as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "support/league_net.h"
#include "league/packet.h"
#include "league/signing.h"
#include "support/temp_dir.h"

namespace {

class LeaguePackets : public TempDirTest {};

void putFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string secretKeyOf(const TestBbs& bbs) {
  // The key file ends with a newline that is not part of the key, so the last character is dropped
  // before the key is used to sign.
  std::string key = fileText(bbs.dir + "/LEAGUE.KEY");
  key.pop_back();
  return key;
}

// A packet's bytes with the body as given, signed with the key.
std::string signedBody(const std::string& body, const std::string& secretKey) {
  // The signature covers the format line and the body line, both with their newlines. Only the
  // signature line itself is outside it, so a change to any byte before that line breaks the
  // signature.
  const std::string signedPart = "parrotone-league 1\n" + body + "\n";
  return signedPart + "signature " + signatureHex(signedPart, secretKey) + "\n";
}

// The last two fields of the entry, BBS and address, stay empty in a packet of scores; the
// packet's own sender says whose scores they are.
Packet scoresPacket(int64_t sequence, const std::string& league = "Parrot League") {
  return {league, PacketKind::Scores, {2, 250, 2, 0}, "Night Owl BBS", sequence,
          {{"NIGHT OWL", 9, "2026-12-21", {}, {}}}};
}

// The body is the second line of the packet, between the first newline and the next. The key
// matters only because packetBytes signs as it writes; the signature is cut off here.
std::string bodyOf(const Packet& packet, const std::string& key) {
  const std::string bytes = packetBytes(packet, key);
  const size_t start = bytes.find('\n') + 1;
  return bytes.substr(start, bytes.find('\n', start) - start);
}

// Assigning through the JSON pointer replaces a field that exists and adds one that doesn't, as
// with /entries/0/shell. The body is then signed afresh, so the signature holds and the packet has
// to be refused for its content.
std::string withField(const Packet& packet, const std::string& key, const std::string& pointer,
                      const nlohmann::json& value) {
  nlohmann::json body = nlohmann::json::parse(bodyOf(packet, key));
  body[nlohmann::json::json_pointer(pointer)] = value;
  return signedBody(body.dump(), key);
}

// The reason in why may be just the beginning of the logged one, as it is looked for directly
// after the packet's name.
struct BadCase {
  const char* what;
  std::string bytes;
  std::string why;
};

// Each case's bytes, tossed on the BBS under the name: set aside whole
// with a log line that says why, and the table as it was.
void expectEachSetAside(const LeagueNet& net, size_t bbs, const std::string& name, const std::vector<BadCase>& cases) {
  // The table is compared byte for byte with its state before the first case, so a change made by
  // one case would show up in the later ones as well.
  const std::string dir = net.bbs(bbs).dir;
  const std::string tableBefore = net.tableBytes(bbs);
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    putFile(dir + "/in/" + name, c.bytes);
    const LeagueCommandRun toss = net.toss(bbs);
    EXPECT_EQ(toss.exitCode, 0) << toss.err;
    EXPECT_EQ(net.inbound(bbs), std::vector<std::string>{});
    EXPECT_EQ(net.tableBytes(bbs), tableBefore);
    const std::vector<std::string> aside = net.setAside(bbs);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fileText(dir + "/LEAGUE.BAD/" + aside.back()), c.bytes);
    const std::string log = net.log(bbs);
    // Starting at size - 2 skips the newline that ends the log and finds the one before the last
    // line: in "a\nb\n" the search starts at 2, finds 1, and substr(2) gives "b\n". With a single
    // line nothing is found, and npos + 1 wraps to 0, which takes the whole log.
    const std::string last = log.substr(log.rfind('\n', log.size() - 2) + 1);
    EXPECT_NE(last.find("rejected " + name + ": " + c.why), std::string::npos) << last;
    EXPECT_NE(last.find("; moved to " + dir + "/LEAGUE.BAD/" + aside.back()), std::string::npos) << last;
    // The check above expects exactly one file set aside, so each case has to start without the
    // directory.
    std::filesystem::remove_all(dir + "/LEAGUE.BAD");
  }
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
  // With 1 and 2 merged, 3 is the sequence the hub expects next. Most cases below build on it, so
  // that the sequence number gives no reason to refuse them.
  const std::string good = packetBytes(scoresPacket(3), key);
  Packet fromStranger = scoresPacket(1);
  fromStranger.from = {2, 250, 9, 0};
  // Entries of a table name the BBS and address they belong to, which entries of a packet of
  // scores leave empty. Filling them in makes this a well-formed table, refused only for who sent
  // it.
  Packet table = scoresPacket(3);
  table.kind = PacketKind::Table;
  table.entries[0].bbs = "Night Owl BBS";
  table.entries[0].address = {2, 250, 2, 0};

  // The cuts are chosen to land in different parts. Taking 40 bytes off the end breaks the
  // signature line, while the first 60 bytes reach past the 19 of the format line into the body.
  // The oversize case has a valid packet in front, so size is checked before anything makes it
  // acceptable.
  const std::vector<BadCase> cases = {
      {"bad signature", packetBytes(scoresPacket(3), stranger), "bad signature: not signed by the key of 2:250/2"},
      {"signed by the hub", packetBytes(scoresPacket(3), hubKey), "bad signature"},
      {"a changed score", [&] { std::string b = good; b.replace(b.find("\"score\":9"), 9, "\"score\":99"); return b; }(),
       "bad signature"},
      {"wrong league", packetBytes(scoresPacket(3, "Other League"), key), "wrong league: Other League, not Parrot League"},
      {"replayed sequence", packetBytes(scoresPacket(1), key),
       "replayed: sequence 1 from 2:250/2, and 2 is merged"},
      {"the merged sequence with other scores", withField(scoresPacket(2), key, "/entries/0/score", 30),
       "replayed: sequence 2 from 2:250/2, and 2 is merged"},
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
  // All cases arrive under the name that belongs to sequence 3, also those that hold 1, 2 or 5.
  // The reasons in the log quote the number inside the packet, so the name does not stand in for
  // it.
  expectEachSetAside(net, 0, "parrotone-2-250-2-0-0000000003.lgp", cases);

  // What is no plain file is set aside too, and the toss goes on.
  std::filesystem::create_directory(net.bbs(0).dir + "/in/parrotone-a-directory.lgp");
  // The link points to a file outside the inbound, and the toss must not follow it: the link
  // itself is moved aside and reported as unreadable.
  std::filesystem::create_symlink("/etc/passwd", net.bbs(0).dir + "/in/parrotone-a-link.lgp");
  EXPECT_EQ(net.toss(0).exitCode, 0);
  EXPECT_EQ(net.inbound(0), std::vector<std::string>{});
  EXPECT_EQ(net.setAside(0), (std::vector<std::string>{"parrotone-a-directory.lgp", "parrotone-a-link.lgp"}));
  EXPECT_NE(net.log(0).find("rejected parrotone-a-link.lgp: cannot be read: "), std::string::npos);

  // The good one still merges after them all.
  writeFile(net.bbs(0).dir + "/in/parrotone-2-250-2-0-0000000003.lgp", good);
  // This also shows that no refused packet moved the expected sequence on: had the gap case with 5
  // been counted, 3 would now be a replay.
  ASSERT_EQ(net.toss(0).exitCode, 0);
  // Sequences 1, 2 and 3 bring one entry each. Equal name, score and date don't make them the same
  // entry, because they come from different packets.
  EXPECT_EQ(net.table(0).entries.size(), 3u);
  EXPECT_EQ(net.table(0).merged.at("2:250/2").sequence, 3);
}

TEST_F(LeaguePackets, AMemberTakesTheHubsLatestTableAndSetsAsideWhatIsNotTheHubsNext) {
  LeagueNet net(dir_, {"Parrot Hub", "Night Owl BBS", "The Keep"});
  const std::string hubKey = secretKeyOf(net.bbs(0));
  // Builds a table from the hub at 2:250/1 with a single entry whose score varies, so a test can
  // tell by the score which table the member holds.
  auto table = [&](int64_t sequence, int score) {
    return Packet{"Parrot League", PacketKind::Table, {2, 250, 1, 0}, "Parrot Hub", sequence,
                  {{"NIGHT OWL", score, "2026-12-21", "Night Owl BBS", {2, 250, 2, 0}}}};
  };
  // A member has merged nothing yet and gets sequence 4 first. Unlike the hub with scores, it
  // accepts the gap, because a table is complete in itself and makes the ones before it needless;
  // the log still mentions them.
  writeFile(net.bbs(1).dir + "/in/parrotone-2-250-1-0-0000000004.lgp", packetBytes(table(4, 9), hubKey));
  ASSERT_EQ(net.toss(1).exitCode, 0);
  EXPECT_EQ(entriesOf(net.table(1)), std::vector<std::string>{"NIGHT OWL 9 Night Owl BBS"});
  EXPECT_NE(net.log(1).find("tables 1-3 never came, and this one replaces them"), std::string::npos) << net.log(1);

  const std::string good = packetBytes(table(5, 12), hubKey);
  Packet fromMember = table(5, 12);
  fromMember.from = {2, 250, 3, 0};
  // Entries of scores have no BBS or address, so both are cleared. Otherwise the packet could be
  // refused for its fields and not for its kind.
  Packet scores = table(5, 12);
  scores.kind = PacketKind::Scores;
  scores.entries[0].bbs.clear();
  scores.entries[0].address = {};
  Packet otherLeague = table(5, 12);
  otherLeague.league = "Other League";
  // Table 4 is merged, so 5 would be taken and 3 is too old. Sequence 4 with other entries is
  // refused as well: the number alone does not make it a repeat of the merged table.
  const std::vector<BadCase> cases = {
      {"signed by a stranger", packetBytes(table(5, 12), newKeyPair().secretKeyHex),
       "bad signature: not signed by the key of 2:250/1"},
      {"signed by a member", packetBytes(table(5, 12), secretKeyOf(net.bbs(2))), "bad signature"},
      {"a changed score", [&] { std::string b = good; b.replace(b.find("\"score\":12"), 10, "\"score\":99"); return b; }(),
       "bad signature"},
      {"the merged sequence with other entries", packetBytes(table(4, 20), hubKey),
       "replayed: sequence 4 from 2:250/1, and 4 is merged"},
      {"an older table", packetBytes(table(3, 20), hubKey), "replayed: sequence 3 from 2:250/1, and 4 is merged"},
      {"a table from a member", packetBytes(fromMember, secretKeyOf(net.bbs(2))), "unknown sender 2:250/3"},
      {"scores from the hub", packetBytes(scores, hubKey), "scores, which only the hub takes"},
      {"another league's", packetBytes(otherLeague, hubKey), "wrong league: Other League, not Parrot League"},
  };
  expectEachSetAside(net, 1, "parrotone-2-250-1-0-0000000005.lgp", cases);

  writeFile(net.bbs(1).dir + "/in/parrotone-2-250-1-0-0000000005.lgp", good);
  ASSERT_EQ(net.toss(1).exitCode, 0);
  // The new table replaces the old one and is not added to it: the entry with 9 is gone, and only
  // the one with 12 is left.
  EXPECT_EQ(entriesOf(net.table(1)), std::vector<std::string>{"NIGHT OWL 12 Night Owl BBS"});
  EXPECT_EQ(net.table(1).merged.at("2:250/1").sequence, 5);
}
