/*
 * Checks how a call is read from PCBoard's two binary files, a 128-byte PCBOARD.SYS and a USERS
 * file of 400-byte records. Pcboard builds valid images of both in memory, and the 16-bit number
 * at offset 23 of the first picks the record in the second, counted from 1. A test changes the
 * images before scenario() copies them, or the scenario's files afterwards. The config reader then
 * runs, and its fields, screen and beeps are compared.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "door/door_run.h"

namespace {
using Fields = std::vector<std::pair<std::string, std::string>>;

// Overwrites as many bytes as the text has, so the record keeps its length and later offsets do
// not move. The text must end inside the record, or the string would grow.
void put(std::string& record, size_t offset, const std::string& text) {
  record.replace(offset, text.size(), text);
}

// Stores the low byte first: 45 becomes 2D 00 and -5 becomes FB FF.
void putInt16(std::string& record, size_t offset, int16_t value) {
  record[offset] = static_cast<char>(value & 0xFF);
  record[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

struct Pcboard {
  std::string sys = std::string(128, '\0');
  std::string users;

  // Record 2 is the default, so a reader that ignored the record number would show WRONG CITY and
  // level 7 instead of DALLAS, TX and 120.
  Pcboard() {
    sys[10] = '1';
    sys[11] = 'Y';
    put(sys, 18, "19200");
    putInt16(sys, 23, 2);
    // The name takes 25 bytes padded with blanks and ends right where the minutes begin, at 84 +
    // 25 = 109.
    put(sys, 84, "JOHN Q PUBLIC            ");
    putInt16(sys, 109, 45);
    // The node is a plain byte value, whereas the port at offset 125 is a digit character.
    sys[111] = 3;
    sys[125] = '2';
    users = userRecord("WRONG CITY", "000-000-0000", 7) +
            userRecord("DALLAS, TX", "214-555-0100", 120);
  }

  // The filler is 'z' and not a blank, so a field read too wide or from a wrong offset shows up in
  // the result. The city may have at most 24 characters and the phone 13, since the padding length
  // is an unsigned difference.
  static std::string userRecord(const std::string& city, const std::string& phone, uint8_t security) {
    std::string record(400, 'z');
    put(record, 25, city + std::string(24 - city.size(), ' '));
    put(record, 61, phone + std::string(13 - phone.size(), ' '));
    record[107] = static_cast<char>(security);
    return record;
  }

  // Both images are copied, so a later change to sys reaches the run only if it is assigned to the
  // scenario again.
  Scenario scenario() const {
    Scenario s = dropFileScenario("PCB", "PCBOARD.SYS", sys);
    s.files["NODE1/USERS"] = users;
    return s;
  }
};

DoorRun read(const Pcboard& files) { return runReadConfig(files.scenario()); }

// Compares only the fields listed. A failed read also exits with 0, so the beeps are what tells it
// apart, and the message row is printed with them.
void expectFields(const DoorRun& run, const Fields& expected) {
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.field("beeps"), "0") << rowText(run.result.screen, 1);
  for (const auto& [name, value] : expected) EXPECT_EQ(run.field(name), value) << name;
}
}  // namespace

TEST(Pcboard, FillsTheRecordFromBothFiles) {
  expectFields(read(Pcboard()),
               {{"comPort", "2"}, {"errorCorrecting", "1"}, {"node", "3"}, {"baudRate", "19200"},
                {"userName", "JOHN Q PUBLIC"}, {"alias", "JOHN Q PUBLIC"}, {"location", "DALLAS, TX"},
                {"ansi", "1"}, {"securityLevel", "120"}, {"minutesAllowed", "45"},
                {"phone", "214-555-0100"}});
}

// Each case changes a few bytes of the valid images. The blank port digit shows that the port is
// the character code less that of '0': 32 - 48 = -16. Bytes above 127 must come out unsigned, as
// 200 and 255.
TEST(Pcboard, FieldEdgeCases) {
  struct Case {
    const char* what;
    void (*change)(Pcboard&);
    Fields fields;
  } cases[] = {
      {"leading blanks in the speed", [](Pcboard& p) { put(p.sys, 18, " 9600"); }, {{"baudRate", "9600"}}},
      {"trailing blanks in the speed", [](Pcboard& p) { put(p.sys, 18, "9600 "); }, {{"baudRate", "9600"}}},
      {"letters for the speed", [](Pcboard& p) { put(p.sys, 18, "LOCAL"); }, {{"baudRate", "0"}}},
      {"blank port digit", [](Pcboard& p) { p.sys[125] = ' '; }, {{"comPort", "-16"}}},
      {"other flags", [](Pcboard& p) { p.sys[10] = 'Y'; p.sys[11] = 'y'; },
       {{"errorCorrecting", "0"}, {"ansi", "0"}}},
      {"name filling all 25", [](Pcboard& p) { put(p.sys, 84, "ABCDEFGHIJKLMNOPQRSTUVWXY"); },
       {{"userName", "ABCDEFGHIJKLMNOPQRSTUVWXY"}}},
      {"unsigned bytes", [](Pcboard& p) { p.sys[111] = char(200); p.users[400 + 107] = char(255); },
       {{"node", "200"}, {"securityLevel", "255"}}},
      {"negative minutes", [](Pcboard& p) { putInt16(p.sys, 109, -5); }, {{"minutesAllowed", "-5"}}},
      {"record 1 is the first", [](Pcboard& p) { putInt16(p.sys, 23, 1); },
       {{"location", "WRONG CITY"}, {"securityLevel", "7"}}},
      {"longer file, first 128 bytes", [](Pcboard& p) { p.sys += std::string(100, '9'); },
       {{"userName", "JOHN Q PUBLIC"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh images for each case, so no change carries over to the next.
    Pcboard files;
    c.change(files);
    expectFields(read(files), c.fields);
  }
}

// Even when PCBOARD.SYS reads well and only USERS fails, nothing of the call may be stored. The
// sizes sit right at the edges: 127 is one byte short of PCBOARD.SYS, record 2 ends at byte 800 so
// 799 cuts it, and record 3 would start at the end of the file.
TEST(Pcboard, MessagesLeaveTheRecordUntouched) {
  struct Case {
    const char* what;
    void (*change)(Pcboard&, Scenario&);
    std::string message;
  } cases[] = {
      {"no PCBOARD.SYS", [](Pcboard&, Scenario& s) { s.files.erase("NODE1/PCBOARD.SYS"); },
       "ERROR: NODE1\\PCBOARD.SYS not found!"},
      {"no USERS", [](Pcboard&, Scenario& s) { s.files.erase("NODE1/USERS"); },
       "ERROR: NODE1\\USERS not found!"},
      {"USERS beside the program only",
       [](Pcboard& p, Scenario& s) {
         s.files.erase("NODE1/USERS");
         // A USERS file outside the drop directory must not be taken instead.
         s.files["USERS"] = p.users;
       },
       "ERROR: NODE1\\USERS not found!"},
      {"short PCBOARD.SYS", [](Pcboard&, Scenario& s) { s.files["NODE1/PCBOARD.SYS"].resize(127); },
       "ERROR reading from file: NODE1\\PCBOARD.SYS!"},
      {"record 0", [](Pcboard& p, Scenario& s) { putInt16(p.sys, 23, 0); s.files["NODE1/PCBOARD.SYS"] = p.sys; },
       "ERROR reading from file: NODE1\\USERS!"},
      {"negative record", [](Pcboard& p, Scenario& s) { putInt16(p.sys, 23, -3); s.files["NODE1/PCBOARD.SYS"] = p.sys; },
       "ERROR reading from file: NODE1\\USERS!"},
      {"record past the end", [](Pcboard& p, Scenario& s) { putInt16(p.sys, 23, 3); s.files["NODE1/PCBOARD.SYS"] = p.sys; },
       "ERROR reading from file: NODE1\\USERS!"},
      {"USERS cut short", [](Pcboard&, Scenario& s) { s.files["NODE1/USERS"].resize(799); },
       "ERROR reading from file: NODE1\\USERS!"},
      // USERS is tested under that name and opened as "users".
      {"users is a directory", [](Pcboard&, Scenario& s) { s.files["NODE1/users/readme"] = "x"; },
       "ERROR opening file:  NODE1\\USERS!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pcboard files;
    Scenario scenario = files.scenario();
    c.change(files, scenario);
    DoorRun run = runReadConfig(scenario);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(rowText(run.result.screen, 1), kMark + c.message);
    EXPECT_EQ(run.field("beeps"), "2");
    // These are the values the record has before a drop file is read, such as node 1 and 60
    // minutes.
    const Fields untouched = {{"userName", ""}, {"baudRate", "0"}, {"comPort", "0"}, {"node", "1"},
                              {"minutesAllowed", "60"}, {"ansi", "1"}, {"errorCorrecting", "0"}};
    for (const auto& [name, value] : untouched) EXPECT_EQ(run.field(name), value) << name;
    EXPECT_GE(run.result.endMs, 2000);  // still a local call: the long farewell was shown
  }
}
