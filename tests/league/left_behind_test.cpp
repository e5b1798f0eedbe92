// What runs that died leave in the outbound and the league's directory: a
// busy flag is removed once its maker is gone or it is older than
// stale-bsy, and a live mailer's is respected; temporaries of writers that
// are gone are removed. Each removal is logged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/league_net.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class LeagueLeftBehind : public TempDirTest {};

// The id of a process that ran and is gone.
pid_t deadPid() {
  // waitpid reaps the child, so its id no longer names even a zombie, which would still count as
  // an existing process. _exit keeps the child from running the test program's exit handlers or
  // flushing its buffers.
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

void makeFile(const std::string& path, const std::string& bytes, int ageSeconds = 0) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  // The file stream is a temporary that closes at the end of its own statement, so the bytes are
  // on file before access and modification time are set back by ageSeconds. Written the other way
  // round, the write would make the file new again.
  const timespec when[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), when, 0);
}

// The link reads like pid:[number], and two processes with the same text share one set of process
// ids. If it can't be read, the error is swallowed and the result is empty.
std::string pidNamespace() {
  std::error_code ignored;
  return fs::read_symlink("/proc/self/ns/pid", ignored).string();
}

// The flag holds process id, program name and pid namespace on one line. The name sets it apart
// from a flag with a bare id, and the namespace tells where the id has a meaning.
std::string ourFlag(pid_t pid) { return std::to_string(pid) + " parrotone-league " + pidNamespace() + "\n"; }

constexpr int kHour = 3600;

}  // namespace

TEST_F(LeagueLeftBehind, AStaleBusyFlagIsRemovedAndALiveMailersIsRespected) {
  LeagueNet net(dir_, {"Parrot Hub", "Night Owl BBS"});
  // The hub is 2:250/1, and the flag is named by net and node in hex: 250 is 00fa and 1 is 0001.
  const std::string flag = net.bbs(1).dir + "/out/00fa0001.bsy";
  const std::string flo = net.bbs(1).dir + "/out/00fa0001.flo";
  const pid_t dead = deadPid();
  // A flag of ours that carries this id but is three hours old must come from an earlier process
  // that had the same id, because this one started later than the flag was written.
  const pid_t live = getpid();  // began a moment ago
  struct Case {
    const char* what;
    std::string bytes;
    int ageSeconds;
    std::string removedBecause;  // empty: the flag is respected
  };
  // A dead process id counts only in a flag of ours from this pid namespace. With a bare id, an
  // empty file or another namespace, age alone decides: 13 hours is over the limit of 12, 60
  // seconds is not.
  const std::vector<Case> cases = {
      {"ours, its process gone", ourFlag(dead), 60,
       "parrotone-league process " + std::to_string(dead) + ", which made it, is gone"},
      {"ours, its id now another process's", ourFlag(live), 3 * kHour,
       "parrotone-league process " + std::to_string(live) + ", which made it, is gone"},
      {"ours, its process running", ourFlag(live), 0, ""},
      {"ours from another pid namespace", std::to_string(dead) + " parrotone-league pid:[1]\n", 60, ""},
      {"binkd's in a session", std::to_string(live) + "\n", 0, ""},
      {"binkd's whose process is gone", std::to_string(dead) + "\n", 60, ""},
      {"a mailer's, not yet written", "", 0, ""},
      {"empty and old", "", 13 * kHour, "it is older than stale-bsy (12 hours)"},
      {"binkd's, running but old", std::to_string(live) + "\n", 13 * kHour, "it is older than stale-bsy (12 hours)"},
  };
  int score = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have attached a packet here, and the respected cases expect no reference
    // file at all.
    fs::remove(flo);
    makeFile(flag, c.bytes, c.ageSeconds);
    const size_t logBefore = net.log(1).size();
    net.queueScore(1, score, "NIGHT OWL");
    // The score doubles as the packet's sequence number, since each pass queues one score and
    // sends once. Nine zeros and one digit make the ten digits of the name, which fits the nine
    // cases; a tenth would need different padding.
    const std::string packet = "parrotone-2-250-2-0-" + std::string(9, '0') + std::to_string(score++) + ".lgp";
    ASSERT_EQ(net.send(1).exitCode, 0) << net.log(1);
    const std::string log = net.log(1).substr(logBefore);
    if (c.removedBecause.empty()) {
      EXPECT_EQ(fileText(flag), c.bytes);
      EXPECT_FALSE(fs::exists(flo));
      EXPECT_NE(log.find("is busy (" + flag + "); " + packet + " is attached next time"), std::string::npos) << log;
      // The program left this flag alone, so the test clears it away itself.
      fs::remove(flag);
    } else {
      EXPECT_NE(log.find("removed the stale busy flag " + flag + ": " + c.removedBecause), std::string::npos) << log;
      EXPECT_NE(fileText(flo).find(packet), std::string::npos) << log;
      EXPECT_FALSE(fs::exists(flag)) << "released after the attach";
    }
  }

  // The limit is the league file's.
  std::ofstream(net.bbs(1).dir + "/LEAGUE.CFG", std::ios::app) << "stale-bsy = 30m\n";
  // One hour is within the 12 hours that applied above but beyond 30 minutes, so the flag goes
  // only if the new line in the league file is obeyed. Its process is running, which leaves age as
  // the sole reason.
  makeFile(flag, std::to_string(live) + "\n", kHour);
  ASSERT_EQ(net.send(1).exitCode, 0);
  EXPECT_NE(net.log(1).find("removed the stale busy flag " + flag + ": it is older than stale-bsy (30 minutes)"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(flag));
}

TEST_F(LeagueLeftBehind, TemporariesOfWritersThatAreGoneAreRemoved) {
  LeagueNet net(dir_, {"Parrot Hub", "Night Owl BBS"});
  const std::string d = net.bbs(1).dir;
  const std::string dead = std::to_string(deadPid());
  const std::string live = "1";  // began before any of these files
  // With a limit of 30 seconds, age alone removes a file that process 1 wrote.
  std::ofstream(d + "/LEAGUE.CFG", std::ios::app) << "stale-bsy = 30s\n";
  struct Case {
    std::string path;
    int ageSeconds;
    std::string removedBecause;  // empty: kept
  };
  const std::string gone = "its writer, process " + dead + ", is gone";
  // Process 1 is running, so its two files differ by age alone: 0 seconds is kept, 60 is over the
  // limit of 30. The last three must stay although they lie in the same directories, because their
  // names don't fit the pattern of a temporary.
  const std::vector<Case> cases = {
      {d + "/LEAGUE.DAT." + dead + ".tmp", 0, gone},
      {d + "/LEAGUE.QUE." + live + ".tmp", 0, ""},
      {d + "/LEAGUE.LCK." + live + ".tmp", 60, "it is older than 30 seconds"},
      {d + "/LEAGUE.OUT/2-250-1-0/parrotone-2-250-2-0-0000000001.lgp." + dead + ".tmp", 0, gone},
      {d + "/LEAGUE.BAD/parrotone-2-250-1-0-0000000007.lgp." + dead + ".tmp", 0, gone},
      {d + "/out/00fa0001.bsy." + dead + ".tmp", 0, gone},
      {d + "/notes." + dead + ".tmp", 0, ""},           // not the league's
      {d + "/LEAGUE.DAT.x" + dead + ".tmp", 0, ""},     // no process id
      {d + "/LEAGUE.OUT/2-250-1-0/keep.lgp", 0, ""},  // no temporary
  };
  for (const Case& c : cases) makeFile(c.path, "half written", c.ageSeconds);
  net.queueScore(1, 9, "NIGHT OWL");
  ASSERT_EQ(net.send(1).exitCode, 0) << net.log(1);
  const std::string log = net.log(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs::exists(c.path), c.removedBecause.empty());
    if (c.removedBecause.empty()) continue;
    // An unfinished busy flag is logged in other words than the rest, so the expected text depends
    // on the name.
    const std::string what = c.path.find(".bsy.") != std::string::npos ? ", a busy flag not finished: "
                                                                       : ", left by a run that did not finish: ";
    EXPECT_NE(log.find("removed " + c.path + what + c.removedBecause), std::string::npos) << log;
  }
  // The leftover temporary of this very packet name must not keep the real packet from being
  // written and attached.
  EXPECT_NE(fileText(d + "/out/00fa0001.flo").find("parrotone-2-250-2-0-0000000001.lgp"), std::string::npos);
}
