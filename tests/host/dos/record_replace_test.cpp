// Record files replaced whole: what the new file holds and keeps of the old
// one, a write that fails, the places where only an in-place write is
// possible, locks that follow a replacement, and files created whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host/dos/door_log.h"
#include "host/dos/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class RecordReplaceTest : public TempDirTest {};

// Records are four bytes, so the test strings read in groups of four: "XXXXYYYY" is two records.
constexpr uint16_t kSize = 4;

// Follows symbolic links, so a link gives the inode of its target.
ino_t inodeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Opens name, locks it and replaces its first records with these bytes.
int replace(const Str255& name, const std::string& records) {
  RecordFile file;
  recordOpen(file, name, kSize);
  recordLock(file);
  recordReplace(file, records.data(), static_cast<int32_t>(records.size() / kSize));
  recordClose(file);
  // Asked once, after the close: an error from recordReplace has to outlast recordClose to be
  // returned here, and the failed-write test counts on that.
  return ioResult();
}

// Waits for the child and folds both kinds of end into one number, as a shell does: exit 3 gives
// 3, death by signal 9 gives 137.
int exitCodeOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(RecordReplaceTest, TheNewFileHoldsTheRecordsThenWhatLayPastThemAndKeepsModeOwnerAndLink) {
  // In the first case two records cover bytes 0 to 7, and the rest is kept from byte 8 on,
  // including "-tail", which is no whole record. In the second, 12 new bytes run past all 5 old
  // ones, so nothing is left to keep.
  const struct {
    const char* what;
    std::string before;
    std::string records;
    std::string after;
  } cases[] = {
      {"fewer records than the file holds", "aaaabbbbcccc-tail", "XXXXYYYY", "XXXXYYYYcccc-tail"},
      {"more records than the file holds", "aaaab", "XXXXYYYYZZZZ", "XXXXYYYYZZZZ"},
  };
  fs::create_directory("REAL");
  // The file is opened through this link, so the replacement has to land on the target; renaming
  // over the name as given would turn the link into a plain file.
  fs::create_symlink("REAL/TABLE.DAT", "TABLE.DAT");
  for (const auto& c : cases) {
    writeFile("REAL/TABLE.DAT", c.before, 0640);
    // Root gives the file to another user, which the new file keeps.
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    ASSERT_EQ(chown("REAL/TABLE.DAT", owner, group), 0);
    const ino_t before = inodeOf("REAL/TABLE.DAT");

    RecordFile file;
    recordOpen(file, "table.dat", kSize);
    recordLock(file);
    recordReplace(file, c.records.data(), static_cast<int32_t>(c.records.size() / kSize));
    char first[kSize];
    // Reads through the same RecordFile that did the replacing: its descriptor must have moved to
    // the new file, or the old record would come back.
    recordSeek(file, 0);
    recordRead(file, first);
    recordClose(file);
    EXPECT_EQ(ioResult(), 0) << c.what;
    EXPECT_EQ(std::string(first, kSize), c.records.substr(0, kSize)) << c.what << ": the open file is the new one";

    EXPECT_EQ(readFile("REAL/TABLE.DAT"), c.after) << c.what;
    EXPECT_NE(inodeOf("REAL/TABLE.DAT"), before) << c.what << ": a new file, not the old one written over";
    EXPECT_TRUE(fs::is_symlink("TABLE.DAT")) << c.what;
    struct stat st {};
    stat("REAL/TABLE.DAT", &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
    EXPECT_EQ(st.st_uid, owner) << c.what;
    EXPECT_EQ(st.st_gid, group) << c.what;
    EXPECT_FALSE(fs::exists("REAL/TABLE.DAT.tmp")) << c.what;
  }
}

TEST_F(RecordReplaceTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  const std::string old = std::string(2000, 'o');
  writeFile("TABLE.DAT", old);
  const pid_t pid = fork();
  // The size limit and the ignored signal apply to the whole process, so they are set in a child
  // and end with it.
  if (pid == 0) {
    // By default a write past the limit kills the process with SIGXFSZ. Ignored, the signal lets
    // the write fail with an error that the code under test can report.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};  // a full disk at 1 KB
    setrlimit(RLIMIT_FSIZE, &limit);
    // 2000 bytes do not fit under the 1024-byte limit. The error code travels as the exit status,
    // and _exit keeps the child from running the rest of the test program.
    _exit(replace("TABLE.DAT", std::string(2000, 'n')));
  }
  EXPECT_EQ(exitCodeOf(pid), dos_error::kDiskWriteError);
  EXPECT_EQ(readFile("TABLE.DAT"), old);
  // Compares the whole directory, so a leftover temporary is found under any name.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator("."), fs::directory_iterator()),
            std::vector<fs::path>{"./TABLE.DAT"});
}

TEST_F(RecordReplaceTest, WhereNoNewFileCanTakeItsPlaceItIsWrittenInPlaceAndTheLogSaysSo) {
  const struct {
    const char* what;
    std::function<void()> prepare;  // in the child that writes
    const char* why;
  } cases[] = {
      {"a directory the door may not create files in",
       [] {
         chmod("SHARED", 0555);
         // The group goes first, since setgid needs the privilege that setuid gives up. Status 99
         // marks a failed drop, apart from the expected 0.
         if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);  // root writes anywhere
       },
       "does not let the door create a file"},
      {"a file with another hard link", [] { ASSERT_EQ(link("SHARED/TABLE.DAT", "SHARED/OTHER.DAT"), 0); }, "other hard links"},
  };
  // Lets the child reach the directory after it has dropped root.
  chmod(dir_.c_str(), 0755);
  for (const auto& c : cases) {
    fs::remove_all("SHARED");
    fs::create_directory("SHARED");
    writeFile("SHARED/TABLE.DAT", "aaaabbbb", 0666);
    const ino_t before = inodeOf("SHARED/TABLE.DAT");
    const pid_t pid = fork();
    if (pid == 0) {
      // Opened before prepare, while the child still has its rights; the descriptor stays usable
      // after them. O_TRUNC gives each case an empty log.
      doorLogUse(open("door.log", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644));
      c.prepare();
      _exit(replace("SHARED\\TABLE.DAT", "XXXX"));
    }
    EXPECT_EQ(exitCodeOf(pid), 0) << c.what;
    EXPECT_EQ(readFile("SHARED/TABLE.DAT"), "XXXXbbbb") << c.what;
    const std::string log = readFile("door.log");
    EXPECT_NE(log.find("not crash-safe: SHARED/TABLE.DAT is written in place, since "), std::string::npos) << log;
    EXPECT_NE(log.find(c.why), std::string::npos) << c.what << ": " << log;
    EXPECT_EQ(inodeOf("SHARED/TABLE.DAT"), before) << c.what;
    // Gives back the write permission, without which a user other than root could not remove the
    // files inside.
    chmod("SHARED", 0755);
  }
}

// A node waits for the lock on the file the name named when it opened it,
// while the holder replaces that file: once it has the lock it is on the
// new file and reads it.
TEST_F(RecordReplaceTest, ALockWaitedForOnAReplacedFileIsTakenOnTheNewOne) {
  for (auto lock : {recordLock, recordLockShared}) {
    writeFile("TABLE.DAT", "old!");
    RecordFile holder;
    recordOpen(holder, "TABLE.DAT", kSize);
    recordLock(holder);
    // The child writes a byte here once it has opened the file, so the replacement happens after
    // the waiter holds the old one. Whether it is already waiting in lock by then is left open;
    // "new!" must come back either way.
    int opened[2];
    ASSERT_EQ(pipe(opened), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(holder.fd);  // the holder's lock is not this node's
      RecordFile waiter;
      recordOpen(waiter, "TABLE.DAT", kSize);
      if (write(opened[1], "o", 1) != 1) _exit(90);
      lock(waiter);
      char record[kSize] = {};
      // There is no seek before this read: after the lock the waiter must stand at record 0 of the
      // new file.
      recordRead(waiter, record);
      recordClose(waiter);
      _exit(ioResult() == 0 && std::string(record, kSize) == "new!" ? 0 : 1);
    }
    char byte;
    ASSERT_EQ(read(opened[0], &byte, 1), 1);
    close(opened[0]);
    close(opened[1]);
    recordReplace(holder, "new!", 1);
    // Has to come before the wait for the child, which may be blocked on this lock.
    recordClose(holder);
    EXPECT_EQ(ioResult(), 0);
    EXPECT_EQ(exitCodeOf(pid), 0) << (lock == recordLock ? "exclusive" : "shared");
  }
}

TEST_F(RecordReplaceTest, CreatingWholeMakesANewFileAndNeverReplacesOne) {
  recordCreateWhole("TABLE.DAT", kSize, "zeroone!", 2);
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(readFile("TABLE.DAT"), "zeroone!");
  // The other spelling names the same file. Finding it there is no error: the result is 0 and the
  // old 8 bytes stay.
  recordCreateWhole("table.dat", kSize, "XXXX", 1);
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(readFile("TABLE.DAT"), "zeroone!") << "another node was first";
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator("."), fs::directory_iterator()),
            std::vector<fs::path>{"./TABLE.DAT"});
  recordCreateWhole("NODIR\\TABLE.DAT", kSize, "XXXX", 1);
  EXPECT_EQ(ioResult(), dos_error::kPathNotFound);
}

}  // namespace
