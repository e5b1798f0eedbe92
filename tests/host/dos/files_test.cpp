/*
 * Exercises the DOS-style file layer on real files in a temporary directory: text files,
 * fixed-size records, name lookup and directory queries. Failures are not returned by the calls
 * but kept in one shared place, where they hold back later operations until ioResult() hands over
 * the code and clears it. The tests therefore take the result at each point where a failure is
 * expected, before going on.
 */
#include <string>
#include <vector>

#include "host/dos/files.h"
#include "support/temp_dir.h"

namespace {

// The empty subclasses only give each group its own suite name; they share the directory and
// helpers of TempDirTest.
class TextFileTest : public TempDirTest {};
class DosNameTest : public TempDirTest {};
class RecordFileTest : public TempDirTest {};
class FileQueryTest : public TempDirTest {};

// The absolute DOS form of a host directory: a drive and backslashes.
std::string dosForm(const std::string& hostDir) {
  std::string name = "C:" + hostDir;
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// The kept failure belongs to the whole layer, not to one file: a failed open of one file blocks
// the open of another, and a failed number read blocks the creation of a record file.
TEST_F(TextFileTest, KeptFailureStopsLaterOperationsUntilTaken) {
  writeFile("CONFIG.TXT", "GAP\nword\nthird\n");
  TextFile missing;
  textOpenRead(missing, "NOPE.TXT");
  TextFile config;
  textOpenRead(config, "CONFIG.TXT");
  EXPECT_EQ(config.fd, -1) << "an open while a failure is kept must do nothing";
  EXPECT_EQ(ioResult(), dos_error::kFileNotFound);
  EXPECT_EQ(ioResult(), 0);

  textOpenRead(config, "CONFIG.TXT");
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(textReadLine(config), "GAP");
  textSkipLine(config);
  // The position is now on "word", which is no number, so the read gives 0 and keeps
  // kInvalidNumber.
  EXPECT_EQ(textReadInt(config), 0);
  EXPECT_EQ(textReadLine(config), "") << "reads after a failure do nothing";
  textSkipLine(config);
  EXPECT_EQ(textReadLine(config), "");
  RecordFile scores;
  recordCreate(scores, "SCORES.DAT", 258);
  EXPECT_FALSE(std::filesystem::exists("SCORES.DAT"));
  textClose(config);
  EXPECT_EQ(config.fd, -1) << "close releases the file even while a failure is kept";
  EXPECT_EQ(ioResult(), dos_error::kInvalidNumber);

  // The file was closed above, so this read keeps a new failure of its own.
  textReadLine(config);
  EXPECT_EQ(ioResult(), dos_error::kFileNotOpen);
}

TEST_F(TextFileTest, IoCheckEndsWithTheRunTimeError) {
  TextFile missing;
  textOpenRead(missing, "NOPE.TXT");
  // ioCheck() ends the process with the kept code as its exit status, so it has to run in a child.
  EXPECT_EXIT(ioCheck(), ::testing::ExitedWithCode(dos_error::kFileNotFound), "");
  EXPECT_EQ(ioResult(), dos_error::kFileNotFound);  // the death test ran in a child
  ioCheck();  // nothing kept: returns
}

struct NumberCase {
  const char* content;
  std::vector<int32_t> values;  // read one after the other
  int error;                    // ioResult() after them
};

// A number runs up to the next blank, line end or end of file and must be valid as a whole, so
// "12abc" and "1-2" fail rather than give 12 and 1. Blanks and line ends before it are skipped. At
// the end, or at byte 0x1A, a read gives 0 without an error. The limits are those of int32_t:
// 2147483647 passes, 2147483648 does not.
TEST_F(TextFileTest, ReadsNumbers) {
  const NumberCase cases[] = {
      {" \t12\r\n\r\n\t-7 +3\n", {12, -7, 3, 0, 0}, 0},
      {"2147483647 -2147483648", {2147483647, -2147483648}, 0},
      {"", {0}, 0},
      {"\r\n  \n", {0}, 0},
      {"5\x1A" "7", {5, 0}, 0},
      {"2147483648", {0}, dos_error::kInvalidNumber},
      {"-2147483649", {0}, dos_error::kInvalidNumber},
      {"99999999999999999999", {0}, dos_error::kInvalidNumber},
      {"word", {0}, dos_error::kInvalidNumber},
      {"12.5", {0}, dos_error::kInvalidNumber},
      {"12abc", {0}, dos_error::kInvalidNumber},
      {"-", {0}, dos_error::kInvalidNumber},
      {"1-2", {0}, dos_error::kInvalidNumber},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.content);
    writeFile("N.TXT", c.content);
    TextFile file;
    textOpenRead(file, "N.TXT");
    for (int32_t expected : c.values) EXPECT_EQ(textReadInt(file), expected);
    textClose(file);
    // Taken after the close, which shows that closing does not wipe out the failure of an earlier
    // read.
    EXPECT_EQ(ioResult(), c.error);
  }
}

// CR LF, LF and CR alone each end one line. textReadLine stops before the line end, and only
// textSkipLine moves past it, so the two are called in pairs.
TEST_F(TextFileTest, ReadsLinesWithEveryLineEnd) {
  writeFile("L.TXT", "first\r\nsecond\nthird\rfourth\r\n\r\n42 BAUD\n-9\nlast");
  TextFile file;
  textOpenRead(file, "L.TXT");
  EXPECT_EQ(textReadLine(file), "first");
  EXPECT_EQ(textReadLine(file), "") << "a read stays on its line";
  textSkipLine(file);
  EXPECT_EQ(textReadLine(file), "second");
  textSkipLine(file);
  EXPECT_EQ(textReadLine(file), "third");
  textSkipLine(file);
  EXPECT_EQ(textReadLine(file), "fourth");
  textSkipLine(file);
  EXPECT_EQ(textReadLine(file), "");
  textSkipLine(file);
  // The number read stops at the blank after 42, which stays in front as part of the rest of the
  // line.
  EXPECT_EQ(textReadInt(file), 42);
  EXPECT_EQ(textReadLine(file), " BAUD");
  textSkipLine(file);
  EXPECT_EQ(textReadInt(file), -9);
  textSkipLine(file);
  EXPECT_EQ(textReadLine(file), "last");
  textSkipLine(file);
  EXPECT_EQ(textReadLine(file), "") << "past the end a line reads empty";
  textSkipLine(file);
  textClose(file);
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(TextFileTest, LongLineGivesItsFirst255Characters) {
  // The line is 1255 characters long. The read gives the first 255, and the skip must pass the
  // other 1000 to reach "next".
  std::string longLine = std::string(255, 'a') + std::string(1000, 'b');
  writeFile("LONG.TXT", longLine + "\nnext\n");
  TextFile file;
  textOpenRead(file, "LONG.TXT");
  EXPECT_EQ(textReadLine(file).str(), std::string(255, 'a'));
  textSkipLine(file);
  EXPECT_EQ(textReadLine(file), "next");
  textClose(file);
  EXPECT_EQ(ioResult(), 0);
}

// A missing file in an existing directory and a missing directory on the way give different codes,
// and a directory opened as a file counts as access denied.
TEST_F(TextFileTest, OpenFailures) {
  std::filesystem::create_directory("DIR");
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"NOPE.TXT", dos_error::kFileNotFound},
      {"NODIR\\NOPE.TXT", dos_error::kPathNotFound},
      {"DIR", dos_error::kAccessDenied},
      {"", dos_error::kFileNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile file;
    textOpenRead(file, c.name);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(ioResult(), c.error);
  }
}

TEST_F(DosNameTest, FindsNamesWithoutRegardToCase) {
  std::filesystem::create_directories("Bbs/Node1");
  writeFile("Bbs/Node1/DOOR.SYS", "COM1:\n");
  // Two names that differ only in case need a host file system that tells them apart. The exact
  // spelling "abc" must win over "ABC", while "Abc", which matches neither exactly, gives "ABC".
  writeFile("Bbs/Node1/ABC", "");
  writeFile("Bbs/Node1/abc", "");
  const struct {
    std::string name;
    std::string path;
  } cases[] = {
      {"BBS\\NODE1\\door.sys", "Bbs/Node1/DOOR.SYS"},
      {"bbs/node1/Door.Sys", "Bbs/Node1/DOOR.SYS"},
      {"Bbs\\Node1\\DOOR.SYS", "Bbs/Node1/DOOR.SYS"},
      {"BBS\\NODE1\\", "Bbs/Node1/"},
      {"bbs\\node1\\Abc", "Bbs/Node1/ABC"},
      {"bbs\\node1\\abc", "Bbs/Node1/abc"},
      {"BBS\\MISSING\\DOOR.SYS", "Bbs/MISSING/DOOR.SYS"},
      {"C:BBS\\NODE1", "Bbs/Node1"},
      {dosForm(dir_) + "\\BBS\\NODE1\\DOOR.SYS", dir_ + "/Bbs/Node1/DOOR.SYS"},
      {"C:\\", "/"},
  };
  // Each part of a name takes the spelling found on disk. From the first part that is not found
  // the name stays as given, so "BBS\MISSING\DOOR.SYS" becomes "Bbs/MISSING/DOOR.SYS". The drive
  // is dropped, and without a backslash after it the path stays relative.
  for (const auto& c : cases) EXPECT_EQ(hostPath(c.name), c.path) << c.name;

  TextFile file;
  textOpenRead(file, Str255(dosForm(dir_) + "\\bbs\\NODE1\\door.sys"));
  EXPECT_EQ(textReadLine(file), "COM1:");
  textClose(file);
  EXPECT_EQ(ioResult(), 0);
}

// Records are numbered from 0, so after two writes a seek to 1 finds the one filled with 'B'.
// Checking its first and last bytes shows that all 258 were read.
TEST_F(RecordFileTest, CreatesWritesCountsAndReads) {
  uint8_t record[258];
  RecordFile file;
  recordCreate(file, "SCORES.DAT", 258);
  for (int i = 0; i < 2; ++i) {
    std::fill(std::begin(record), std::end(record), static_cast<uint8_t>('A' + i));
    recordWrite(file, record);
  }
  EXPECT_EQ(recordCount(file), 2);
  recordSeek(file, 1);
  recordRead(file, record);
  EXPECT_EQ(record[0], 'B');
  EXPECT_EQ(record[257], 'B');
  recordClose(file);
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(readFile("SCORES.DAT"), std::string(258, 'A') + std::string(258, 'B'));

  // 600 bytes hold two records of 258 and 84 bytes more. Record 2 starts at byte 516, so reading
  // it meets the end after those 84.
  writeFile("SCORES.DAT", std::string(600, 'x'));
  recordOpen(file, "scores.dat", 258);
  EXPECT_EQ(recordCount(file), 2) << "whole records only";
  recordSeek(file, 2);
  recordRead(file, record);
  // The failure has to be taken here, or the seek and write below would do nothing.
  EXPECT_EQ(ioResult(), dos_error::kReadPastEnd) << "a short read";
  // Writing over record 0 changes it in place; the size of 600 shows that the odd bytes at the end
  // are kept.
  recordSeek(file, 0);
  recordWrite(file, record);
  recordClose(file);
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(readFile("SCORES.DAT").size(), 600u);

  recordCreate(file, "SCORES.DAT", 258);
  EXPECT_EQ(recordCount(file), 0) << "create replaces the file";
  recordClose(file);
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(RecordFileTest, Failures) {
  uint8_t record[128] = {};
  writeFile("RO.DAT", std::string(256, 'r'), 0444);
  std::filesystem::create_directory("DIR");
  RecordFile file;

  const struct {
    const char* name;
    int error;
  } opens[] = {
      {"NOPE.DAT", dos_error::kFileNotFound},
      {"NODIR\\NOPE.DAT", dos_error::kPathNotFound},
      {"RO.DAT", dos_error::kAccessDenied},
      {"DIR", dos_error::kAccessDenied},
  };
  for (const auto& c : opens) {
    recordOpen(file, c.name, 128);
    EXPECT_EQ(ioResult(), c.error) << "open " << c.name;
    recordCreate(file, c.name, 128);
    // NOPE.DAT is the one name that can be created: its directory exists and nothing stands in the
    // way. The others fail for the same reason as their open.
    EXPECT_EQ(ioResult(), c.name == std::string("NOPE.DAT") ? 0 : c.error) << "create " << c.name;
    recordClose(file);
    // Drops whatever the close kept, since the file may not be open, so that the next round starts
    // without a failure.
    ioResult();
  }
  EXPECT_EQ(readFile("RO.DAT"), std::string(256, 'r')) << "a read-only file is never replaced";

  recordRead(file, record);
  EXPECT_EQ(ioResult(), dos_error::kFileNotOpen);
  // This open succeeds because the loop above created NOPE.DAT, which leaves the negative seek as
  // the only failure.
  recordOpen(file, "NOPE.DAT", 128);
  recordSeek(file, -1);
  EXPECT_EQ(ioResult(), dos_error::kReadPastEnd);
  recordClose(file);
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(FileQueryTest, CanOpenReadWrite) {
  writeFile("DOOR.SYS", "x");
  writeFile("RO.SYS", "x", 0444);
  std::filesystem::create_directory("NODE1");
  EXPECT_TRUE(canOpenReadWrite("door.sys"));
  // Root may open a file for writing despite its mode, so a successful open alone could not give
  // this answer.
  EXPECT_FALSE(canOpenReadWrite("RO.SYS")) << "read-only counts as absent, even for root";
  EXPECT_FALSE(canOpenReadWrite("NODE1"));
  EXPECT_FALSE(canOpenReadWrite("NOPE.SYS"));
  EXPECT_FALSE(canOpenReadWrite(""));

  RecordFile holder;
  recordOpen(holder, "DOOR.SYS", 1);
  // The lock is held through a separate open of the same file, and the query must notice it
  // although the mode allows reading and writing.
  recordLock(holder);
  EXPECT_FALSE(canOpenReadWrite("DOOR.SYS")) << "a locked file counts as absent";
  recordClose(holder);
  EXPECT_TRUE(canOpenReadWrite("DOOR.SYS")) << "the lock goes with the close";
  EXPECT_EQ(ioResult(), 0) << "the test records nothing";
}

TEST_F(FileQueryTest, DirectoryEntryExists) {
  // With mode 0 an ordinary user cannot open the file, yet it must be found: the question is
  // whether the name is listed, not whether it can be opened.
  writeFile("BADWORDS.DAT", "", 0);
  std::filesystem::create_directory("Sub");
  EXPECT_TRUE(directoryEntryExists("badwords.dat"));
  EXPECT_TRUE(directoryEntryExists("SUB"));
  EXPECT_FALSE(directoryEntryExists("BADWORDS"));
  EXPECT_FALSE(directoryEntryExists(""));
  EXPECT_FALSE(directoryEntryExists("."));
}

TEST_F(FileQueryTest, ChangesAndRestoresTheDirectory) {
  std::filesystem::create_directory("Sub");
  Str255 start = currentDirectory();
  EXPECT_EQ(start.str(), std::filesystem::current_path().string());
  changeDirectory("SUB");
  // The result carries the spelling on disk, "Sub", not the "SUB" that was asked for.
  EXPECT_EQ(currentDirectory().str(), dir_ + "/Sub");
  changeDirectory("NOPE");
  EXPECT_EQ(ioResult(), dos_error::kPathNotFound);
  // start is a plain host path with slashes and no drive, so changeDirectory must accept what
  // currentDirectory returns.
  changeDirectory(start);
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(std::filesystem::current_path().string(), dir_);
}

}  // namespace
