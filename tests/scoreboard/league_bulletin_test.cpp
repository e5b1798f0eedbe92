// parrotone-scores --league: the league's table in the three forms, its
// best N places, names from other BBSes shown as the door shows names, and
// a damaged table reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "league/caller_names.h"
#include "league/league_table.h"
#include "scoreboard/scores_command.h"
#include "scoreboard/scores_fixtures.h"
#include "support/hostile_names.h"
#include "support/temp_dir.h"

namespace {

// The ASSERT_EQ returns from this helper alone, so after a failed write the calling test still
// goes on. LEAGUE.DAT is also the file the command reads when no path is given, as most tests here
// rely on.
void writeTable(const std::vector<LeagueEntry>& entries) {
  LeagueTable table;
  table.league = "Parrot League";
  table.entries = entries;
  ASSERT_EQ(writeLeagueTable("LEAGUE.DAT", table), "");
}

// The last part of the default address is 0, and the JSON form then leaves it out: {2, 250, 2, 0}
// prints as 2:250/2.
LeagueEntry entry(const std::string& name, int score, const std::string& bbs, FtnAddress address = {2, 250, 2, 0}) {
  return {name, score, "2026-12-21", bbs, address};
}

class LeagueBulletin : public TempDirTest {};

}  // namespace

TEST_F(LeagueBulletin, PrintsTheBestPlacesWithEachCallersBbsInEachForm) {
  // Fourteen entries, the last twelve tied at 5. Ties keep the order of the table, so PLAYER 0
  // takes place 3 and PLAYER 7 takes place 10, the last one shown when no --top is given.
  std::vector<LeagueEntry> entries = {entry("NIGHT OWL", 12, "Night Owl BBS"), entry("JÖRG", 9, "The Keep", {2, 250, 3, 0})};
  for (int i = 0; i < 12; ++i) entries.push_back(entry("PLAYER " + std::to_string(i), 5, "Night Owl BBS"));
  writeTable(entries);

  const ScoresRun text = runScores({"--league", "--format=text", "--top=2"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  // The Ö went in as UTF-8 and comes out as the single CP437 byte 0x99, which also keeps the
  // columns aligned by bytes.
  EXPECT_EQ(text.out,
            "Parrotone league: Parrot League\n\n"
            "Place  Name                       BBS                   Score\n"
            "    1  NIGHT OWL                  Night Owl BBS            12\n"
            "    2  J\x99RG                       The Keep                  9\n");
  const std::string tenPlaces = runScores({"--league", "--format=text"}).out;
  EXPECT_NE(tenPlaces.find("   10  PLAYER 7 "), std::string::npos);
  EXPECT_EQ(tenPlaces.find("   11  "), std::string::npos);

  const ScoresRun json = runScores({"--league", "--format=json", "--top=1", "LEAGUE.DAT"});
  EXPECT_EQ(json.out,
            "{\n  \"league\": \"Parrot League\",\n  \"places\": [\n    {\n      \"place\": 1,\n      \"name\": \"NIGHT OWL\",\n"
            "      \"score\": 12,\n      \"bbs\": \"Night Owl BBS\",\n      \"address\": \"2:250/2\",\n"
            "      \"date\": \"2026-12-21\"\n    }\n  ]\n}\n");

  const std::string ansi = runScores({"--league", "--top=2"}).out;
  const std::string plain = withoutColours(ansi);
  EXPECT_NE(plain.find("P A R R O T O N E   L E A G U E"), std::string::npos);
  EXPECT_NE(plain.find("Parrot League"), std::string::npos);
  EXPECT_NE(plain.find("\xBA  1 \xB3 NIGHT OWL                 \xB3 Night Owl BBS        \xB3    12 \xBA\r\n"),
            std::string::npos)
      << plain;
  // Every line of the frame is as wide as the first.
  std::vector<size_t> widths;
  // Each pass measures one line up to its \r\n and steps over those two bytes.
  for (size_t start = 0, end; (end = plain.find("\r\n", start)) != std::string::npos; start = end + 2)
    widths.push_back(end - start);
  // 72 is 7 spaces of indent, a border, 63 columns and a border. Colours must be stripped first,
  // or their bytes would count as width.
  EXPECT_EQ(widths, std::vector<size_t>(widths.size(), 72u));
}

TEST_F(LeagueBulletin, NamesFromOtherBbsesChangeColoursAndNothingElse) {
  for (const HostileName& hostile : hostileNames()) {
    // The raw name is cut to the 255 bytes a Str255 can hold, then converted to the UTF-8 that the
    // table stores.
    SCOPED_TRACE(hostile.what);
    // A member's packet carries the name as the member's queue gave it.
    writeTable({entry(utf8Name(Str255(hostile.name.substr(0, 255))), 3, "Night Owl BBS")});
    std::string shown = hostile.shownIn25();
    // Pads a short name to the full column, so the search below also proves that the BBS name
    // starts in the right place.
    shown.resize(25, ' ');
    EXPECT_NE(runScores({"--league", "--format=text"}).out.find("    1  " + shown + "  Night Owl BBS      "),
              std::string::npos);
    const std::string plain = withoutColours(runScores({"--league"}).out);
    EXPECT_NE(plain.find("\xB3 " + shown + " \xB3 Night Owl BBS        \xB3     3 \xBA"), std::string::npos) << plain;
    // withoutColours removes only sequences ending in m, so an escape of another kind from a name
    // would still be found here.
    EXPECT_EQ(plain.find_first_of("\x1B\a\b\f"), std::string::npos);
  }
}

TEST_F(LeagueBulletin, AnEmptyTableAndADamagedOne) {
  EXPECT_EQ(runScores({"--league", "--format=text"}).out, "Parrotone league\n\nNo league scores yet.\n");  // none yet
  // A table with no entries still carries its league's name, so the heading differs from that of a
  // missing file.
  writeTable({});
  EXPECT_EQ(runScores({"--league", "--format=text"}).out, "Parrotone league: Parrot League\n\nNo league scores yet.\n");
  // The frame is whole: without rows no column line meets its bars.
  const std::string plain = withoutColours(runScores({"--league"}).out);
  const std::string bar(63, '\xCD');
  // The rule must be an unbroken run of 63 \xCD bytes: a joint for a column line anywhere in it
  // would make the search fail.
  EXPECT_NE(plain.find("\xCC" + bar + "\xB9\r\n" + std::string(7, ' ') + "\xBA  No league scores yet."),
            std::string::npos) << plain;
  EXPECT_NE(plain.find("\xC8" + bar + "\xBC\r\n"), std::string::npos) << plain;

  // The JSON stops inside the entries array, as a file cut short would.
  writeFile("LEAGUE.DAT", "{\"format\": \"parrotone-league-table 1\", \"entries\": [");
  const ScoresRun damaged = runScores({"--league"});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_NE(damaged.err.find("LEAGUE.DAT is damaged (not JSON)"), std::string::npos) << damaged.err;

  // LEAGUE.DAT is still damaged here, which alone gives exit code 1. Getting 2 shows that a wrong
  // command line is refused before the table is judged.
  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"--top=3"}, {"--league", "--top=0"}, {"--league", "--top=101"}, {"--league", "--reset"}})
    EXPECT_EQ(runScores(wrong).exitCode, 2) << wrong.back();
}
