/*
 * Sets up several BBS directories that form one league, runs the league command in them, and plays
 * the mailer between them. A score goes from the queue through a send into the outbound,
 * deliverFrom() copies it to another inbound, and a toss there takes it in. A position in bbses_
 * fixes both the directory and the node number, and entry 0 is the hub.
 */
#include "support/league_net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/league_queue.h"
#include "host/dos/files.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so sorting lets tests compare the lists directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::string keyOf(const std::string& leagueFile) {
  std::istringstream in(fileText(leagueFile));
  std::string line;
  // The prefix is 13 characters long, so substr(13) is the key itself; a file without such a line
  // gives an empty string.
  while (std::getline(in, line))
    if (line.rfind("public-key = ", 0) == 0) return line.substr(13);
  return {};
}

}  // namespace

// Reads in binary, so line ends and table bytes come back unchanged. A file that cannot be opened
// gives an empty string.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

LeagueNet::LeagueNet(const std::string& root, const std::vector<std::string>& names, const std::string& league) {
  // The hub must come first: each member's init needs the hub's public key, which exists only
  // after the hub's own init. The hub in turn learns a member's key from the line appended once
  // that member is set up.
  for (size_t i = 0; i < names.size(); ++i) {
    TestBbs bbs{root + "/bbs" + std::to_string(i), "2:250/" + std::to_string(i + 1), names[i]};
    fs::create_directories(bbs.dir + "/out");
    fs::create_directories(bbs.dir + "/in");
    std::vector<std::string> args = {"init", "--league=" + league, "--address=" + bbs.address, "--bbs=" + bbs.name,
                                     "--hub=2:250/1", "--outbound=" + bbs.dir + "/out", "--inbound=" + bbs.dir + "/in"};
    if (i > 0) args.push_back("--hub-key=" + keyOf(bbses_[0].dir + "/LEAGUE.CFG"));
    // Added before the init runs, because league() looks up the directory in bbses_.
    bbses_.push_back(bbs);
    const LeagueCommandRun init = this->league(i, args);
    EXPECT_EQ(init.exitCode, 0) << init.err;
    std::ofstream(bbs.dir + "/LEAGUE.CFG", std::ios::app) << "log = LEAGUE.LOG\n";
    if (i > 0)
      std::ofstream(bbses_[0].dir + "/LEAGUE.CFG", std::ios::app)
          << "member = " << bbs.address << " " << keyOf(bbs.dir + "/LEAGUE.CFG") << " " << bbs.name << "\n";
  }
}

LeagueCommandRun LeagueNet::league(size_t i, std::vector<std::string> args) const {
  // Both go in at the front, so the program name, inserted last, ends up as argv[0] with --dir
  // after it. The pointers are taken only after these inserts, which move the strings.
  args.insert(args.begin(), "--dir=" + bbses_[i].dir);
  args.insert(args.begin(), "parrotone-league");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return runLeagueCommand(static_cast<int>(argv.size()), argv.data());
}

void LeagueNet::queueScore(size_t i, int score, const std::string& cp437Name, const std::string& date) const {
  // Expects YYYY-MM-DD: "2026-12-21" is cut at 0, 5 and 8 into 2026, 12 and 21.
  CalendarDate day{static_cast<uint16_t>(std::stoi(date.substr(0, 4))), static_cast<uint16_t>(std::stoi(date.substr(5, 2))),
                   static_cast<uint16_t>(std::stoi(date.substr(8, 2))), 0};
  const std::string dir = bbses_[i].dir + "/";
  appendLineDurably(Str255(dir + "LEAGUE.QUE"), Str255(dir + "LEAGUE.LCK"), leagueQueueLine(score, cp437Name, day));
  ASSERT_EQ(ioResult(), 0);
}

std::vector<std::string> LeagueNet::deliverFrom(size_t i) const {
  std::vector<std::string> carried;
  const std::string outbound = bbses_[i].dir + "/out";
  for (const std::string& name : namesIn(outbound)) {
    // A reference file is named by eight hex digits, net then node. 00fa0002.flo gives node 2, so
    // its files go to bbses_[1], whose address is 2:250/2. Other names are left where they are.
    if (name.size() != 12 || name.substr(8) != ".flo") continue;
    const int node = std::stoi(name.substr(4, 4), nullptr, 16);
    std::istringstream lines(fileText(outbound + "/" + name));
    for (std::string line; std::getline(lines, line);) {
      const bool remove = line[0] == '^';
      const std::string path = remove ? line.substr(1) : line;
      const std::string base = fs::path(path).filename().string();
      fs::copy_file(path, bbses_[node - 1].dir + "/in/" + base, fs::copy_options::overwrite_existing);
      if (remove) fs::remove(path);
      carried.push_back(base);
    }
    // With the list gone, a second session does not carry the same files again; files listed
    // without "^" stay in place at the source.
    fs::remove(outbound + "/" + name);
  }
  return carried;
}

std::string LeagueNet::log(size_t i) const { return fileText(bbses_[i].dir + "/LEAGUE.LOG"); }

LeagueTable LeagueNet::table(size_t i) const {
  LeagueTable table;
  // An empty string means the table was read. A failure is recorded, but the test goes on with
  // whatever the table holds.
  EXPECT_EQ(readLeagueTable(bbses_[i].dir + "/LEAGUE.DAT", table), "");
  return table;
}

std::string LeagueNet::tableBytes(size_t i) const { return fileText(bbses_[i].dir + "/LEAGUE.DAT"); }
std::vector<std::string> LeagueNet::inbound(size_t i) const { return namesIn(bbses_[i].dir + "/in"); }
std::vector<std::string> LeagueNet::setAside(size_t i) const { return namesIn(bbses_[i].dir + "/LEAGUE.BAD"); }

std::vector<std::string> entriesOf(const LeagueTable& table) {
  std::vector<std::string> entries;
  for (const LeagueEntry& e : table.entries) entries.push_back(e.name + " " + std::to_string(e.score) + " " + e.bbs);
  return entries;
}
