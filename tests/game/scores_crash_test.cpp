// SCORES.DAT when nodes die or race: a node killed (SIGKILL) at every system
// call of its game's end and at random moments, and nodes that read the
// table while another replaces it. After each, the file is a whole table:
// the one before or the one after, never a mix, and no score that was
// recorded before the crash is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/door_info.h"
#include "game/game_fixtures.h"
#include "game/play.h"
#include "game/scores.h"

namespace {

namespace fs = std::filesystem;

const std::string kEmptyRecord(258, '\0');

class ScoreDir {
 public:
  ScoreDir() {
    std::string pattern = (fs::temp_directory_path() / "parrotone-crash-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScoreDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string file() const { return path_ + "/SCORES.DAT"; }

  // The table's bytes, or nothing when there is no SCORES.DAT.
  std::optional<std::string> table() const {
    std::ifstream in(file(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void setTable(const std::optional<std::string>& bytes) const {
    std::error_code ignored;
    fs::remove(file(), ignored);
    if (bytes) std::ofstream(file(), std::ios::binary) << *bytes;
  }
  // Entries other than SCORES.DAT: temporaries a killed node left.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_))
      if (entry.path().filename() != "SCORES.DAT") names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::string path_;
};

// One node's end of a game, in this process: load the table, record points.
[[noreturn]] void endGame(const std::string& dir, const std::string& player, int16_t points) {
  if (chdir(dir.c_str()) != 0) _exit(90);
  doorInfo.userName = player;
  loadScores();
  score = points;
  recordScore();
  _exit(0);
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

int runNode(const std::string& dir, const std::string& player, int16_t points) {
  const pid_t pid = fork();
  if (pid == 0) endGame(dir, player, points);
  int status = 0;
  waitpid(pid, &status, 0);
  return exitCodeOf(status);
}

struct TracedRun {
  int systemCalls = 0;  // entries seen
  bool killed = false;
  int exitCode = -1;
};

using SystemCallEntry = std::function<void(pid_t, const __ptrace_syscall_info&)>;

// The node under ptrace: stopped at the entry of its killAt-th system call
// (counted from the start of its game's end) and killed there, before the
// call runs; killAt 0 lets it finish and counts its calls. onEntry sees
// each call as it enters.
TracedRun runTracedNode(const std::string& dir, const std::string& player, int16_t points, int killAt,
                        const SystemCallEntry& onEntry = {}) {
  TracedRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(97);
    raise(SIGSTOP);
    endGame(dir, player, points);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int pass = 0;
  for (;;) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, pass);
    pass = 0;
    if (waitpid(pid, &status, 0) != pid) break;
    if (!WIFSTOPPED(status)) {
      run.exitCode = exitCodeOf(status);
      return run;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    if (onEntry) onEntry(pid, info);
    if (++run.systemCalls == killAt) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.killed = true;
      return run;
    }
  }
  return run;
}

// The first ten entries as a game loads them (missing ones empty).
std::vector<ScoreLine> firstTen(const std::optional<std::string>& bytes) {
  std::vector<ScoreLine> lines = readScoreFile(bytes.value_or(""));
  lines.resize(10, ScoreLine{0, ""});
  return lines;
}

struct CrashCase {
  const char* what;
  std::optional<std::string> before;  // nothing: no SCORES.DAT yet
  int16_t points;
};

struct CrashFigures {
  int runs = 0, killPoints = 0, tablesChecked = 0, torn = 0, leftovers = 0;
};

// Kills the node at every system call of its game's end, checks the table
// it leaves, and lets another node play on from there.
void crashAtEverySystemCall(const CrashCase& c, CrashFigures& figures) {
  SCOPED_TRACE(c.what);
  ScoreDir dir;
  ASSERT_FALSE(dir.path().empty());
  dir.setTable(c.before);
  const TracedRun whole = runTracedNode(dir.path(), "night owl", c.points, 0);
  ASSERT_EQ(whole.exitCode, 0);
  const std::optional<std::string> after = dir.table();
  ASSERT_TRUE(after.has_value());
  ASSERT_NE(after, c.before) << "the game changes the table";
  std::vector<std::optional<std::string>> whole_tables = {c.before, *after};
  if (!c.before) whole_tables.push_back(kEmptyRecord);  // the table a first load creates

  // Until a run makes fewer calls than the kill point: the count can vary
  // a little from run to run (the allocator's own calls).
  for (int killAt = 1;; ++killAt) {
    ASSERT_LE(killAt, 2 * whole.systemCalls + 100) << "the node never finishes";
    dir.setTable(c.before);
    for (const std::string& name : dir.others()) fs::remove_all(dir.path() + "/" + name);
    const TracedRun run = runTracedNode(dir.path(), "night owl", c.points, killAt);
    ++figures.runs;
    if (!run.killed) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(dir.table(), after) << "a node that was not killed";
      break;
    }
    ++figures.killPoints;
    const std::optional<std::string> left = dir.table();
    ++figures.tablesChecked;
    const bool isWhole = std::find(whole_tables.begin(), whole_tables.end(), left) != whole_tables.end();
    if (!isWhole) ++figures.torn;
    EXPECT_TRUE(isWhole) << "killed before system call " << killAt << ": SCORES.DAT is "
                         << (left ? std::to_string(left->size()) + " bytes of neither table" : "missing");
    figures.leftovers += static_cast<int>(dir.others().size());

    // The next node loads what is there and records a 0, which never enters.
    EXPECT_EQ(runNode(dir.path(), "next node", 0), 0) << "after a kill before system call " << killAt;
    ++figures.runs;
    ++figures.tablesChecked;
    EXPECT_EQ(readScoreFile(dir.table().value_or("")).size(), std::max<size_t>(10, left.value_or("").size() / 258));
    EXPECT_EQ(firstTen(dir.table()), firstTen(left)) << "after a kill before system call " << killAt;
    const std::vector<std::string> others = dir.others();
    EXPECT_EQ(std::count(others.begin(), others.end(), "SCORES.DAT.tmp"), 0) << "the next writer removes it";
  }
}

std::vector<ScoreLine> tableOf(const std::vector<std::pair<int, const char*>>& entries) {
  std::vector<ScoreLine> lines;
  for (auto [points, name] : entries) lines.push_back({static_cast<int16_t>(points), name});
  return lines;
}

TEST(ScoresCrash, ANodeKilledAtAnySystemCallLeavesTheOldOrTheNewTable) {
  std::vector<ScoreLine> twelve = tableOf({{30, "ALICE"}, {25, "BOB"}, {20, "CAROL"}, {15, "DAVE"}, {12, "ERIN"},
                                           {10, "FRANK"}, {8, "GRACE"}, {6, "HEIDI"}, {4, "IVAN"}, {2, "JUDY"},
                                           {99, "ELEVENTH"}, {98, "TWELFTH"}});
  const std::string full = scoreFile(std::vector<ScoreLine>(twelve.begin(), twelve.begin() + 10));
  const std::vector<CrashCase> cases = {
      {"a new best score moves every entry down", full, 40},
      {"records past the tenth stay as they were", scoreFile(twelve, '\x5A') + "tail", 11},
      {"the first game creates the table", std::nullopt, 3},
  };
  CrashFigures figures;
  for (const CrashCase& c : cases) {
    const int killPointsBefore = figures.killPoints;
    crashAtEverySystemCall(c, figures);
    std::printf("  %s: %d kill points\n", c.what, figures.killPoints - killPointsBefore);
  }
  std::printf("crash test: %d runs, %d kill points, %d tables checked, %d torn, %d temporaries left by killed nodes\n",
              figures.runs, figures.killPoints, figures.tablesChecked, figures.torn, figures.leftovers);
  EXPECT_EQ(figures.torn, 0);
}

// The table after a node has recorded 1, 2, ..., recorded in turn under the
// names P1, P2, ...: each new score goes to the top.
std::string tableAfter(int recorded) {
  std::vector<ScoreLine> lines;
  for (int i = recorded; i > recorded - 10; --i)
    lines.push_back(i > 0 ? ScoreLine{static_cast<int16_t>(i), "P" + std::to_string(i)} : ScoreLine{0, ""});
  return scoreFile(lines);
}

// In a child: records 1, 2, 3, ... one game after another and writes a byte
// to done after each.
[[noreturn]] void recordOneAfterAnother(const std::string& dir, int done, int games) {
  if (chdir(dir.c_str()) != 0) _exit(90);
  for (int i = 1; i <= games; ++i) {
    doorInfo.userName = "P" + std::to_string(i);
    loadScores();
    score = static_cast<int16_t>(i);
    recordScore();
    if (write(done, "x", 1) != 1) _exit(91);
  }
  _exit(0);
}

TEST(ScoresCrash, NodesKilledAtRandomMomentsLoseNoRecordedScore) {
  constexpr int kRuns = 200;
  std::mt19937 random(18);
  // How long a game's end takes here, so that the kills fall in the first few.
  int64_t oneGame = INT64_MAX;
  for (int i = 0; i < 5; ++i) {
    ScoreDir timing;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runNode(timing.path(), "p1", 1), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    oneGame = std::min<int64_t>(oneGame, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
  }
  std::uniform_int_distribution<int64_t> delay(0, 4 * oneGame);

  int torn = 0, lost = 0, recorded = 0;
  for (int run = 0; run < kRuns; ++run) {
    ScoreDir dir;
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    if (pid == 0) recordOneAfterAnother(dir.path(), done[1], 1000);
    close(done[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    int games = 0;
    char bytes[1024];
    for (ssize_t n; (n = read(done[0], bytes, sizeof bytes)) > 0;) games += static_cast<int>(n);
    close(done[0]);
    recorded += games;
    // The games reported done are in the table; the one killed may be too.
    const std::optional<std::string> left = dir.table();
    const bool whole = left == tableAfter(games) || left == tableAfter(games + 1) ||
                       (games == 0 && (!left || left == kEmptyRecord));
    if (!whole) ++torn;
    const std::vector<ScoreLine> kept = firstTen(left);
    // Nine of them at least: the game killed may have pushed out the tenth.
    for (int game = std::max(1, games - 8); game <= games; ++game)
      if (std::find(kept.begin(), kept.end(), ScoreLine{static_cast<int16_t>(game), "P" + std::to_string(game)}) ==
          kept.end()) {
        ++lost;
        break;
      }
    EXPECT_TRUE(whole) << "run " << run << ": killed after " << games << " games";
  }
  EXPECT_EQ(lost, 0);
  std::printf("random kills: %d runs, %d games recorded before the kills, %d tables checked, %d torn, %d lost a recorded score\n",
              kRuns, recorded, kRuns, torn, lost);
}

// A node reads the table over and over while another records one score
// after another: every table it loads is one that was written whole.
TEST(ScoresCrash, ANodeThatLoadsWhileAnotherRecordsReadsAWholeTable) {
  constexpr int kGames = 150;
  ScoreDir dir;
  dir.setTable(tableAfter(0));
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t writer = fork();
  if (writer == 0) recordOneAfterAnother(dir.path(), done[1], kGames);
  close(done[1]);
  int reports[2];
  ASSERT_EQ(pipe(reports), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(90);
    int loads = 0, mixed = 0;
    for (;;) {
      loadScores();
      ++loads;
      // A whole table counts down by one from its top score.
      for (int position = 2; position <= kScorePositions; ++position) {
        const int above = scoreTable[position - 1].score;
        const ScoreEntry& entry = scoreTable[position];
        const bool follows = above > 1 ? entry.score == above - 1 && entry.name == Str255("P" + std::to_string(above - 1))
                                       : entry.score == 0 && entry.name.empty();
        if (!follows) {
          ++mixed;
          break;
        }
      }
      if (scoreTable[1].score == kGames) break;
    }
    const int figures[2] = {loads, mixed};
    if (write(reports[1], figures, sizeof figures) != sizeof figures) _exit(91);
    _exit(0);
  }
  close(reports[1]);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(exitCodeOf(status), 0);
  waitpid(reader, &status, 0);
  EXPECT_EQ(exitCodeOf(status), 0);
  int figures[2] = {0, -1};
  EXPECT_EQ(read(reports[0], figures, sizeof figures), static_cast<ssize_t>(sizeof figures));
  close(reports[0]);
  close(done[0]);
  std::printf("readers: %d tables loaded while %d games were recorded, %d mixed\n", figures[0], kGames, figures[1]);
  EXPECT_GT(figures[0], 0);
  EXPECT_EQ(figures[1], 0);
  EXPECT_EQ(dir.table(), tableAfter(kGames));
}

// Nodes that start their first games together on a BBS without SCORES.DAT:
// each creates or finds the table, loads it and records its score.
TEST(ScoresCrash, NodesStartingTogetherWithoutATableAllLoadIt) {
  constexpr int kRounds = 20, kNodes = 6;
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    ScoreDir dir;
    std::vector<pid_t> nodes;
    for (int node = 1; node <= kNodes; ++node) {
      const pid_t pid = fork();
      if (pid == 0) endGame(dir.path(), "node " + std::to_string(node), static_cast<int16_t>(node));
      nodes.push_back(pid);
    }
    for (pid_t pid : nodes) {
      int status = 0;
      waitpid(pid, &status, 0);
      if (exitCodeOf(status) != 0) ++failed;
    }
    std::vector<ScoreLine> expected = {{6, "NODE 6"}, {5, "NODE 5"}, {4, "NODE 4"}, {3, "NODE 3"}, {2, "NODE 2"},
                                       {1, "NODE 1"}, {0, ""},       {0, ""},       {0, ""},       {0, ""}};
    EXPECT_EQ(readScoreFile(dir.table().value_or("")), expected) << "round " << round;
  }
  EXPECT_EQ(failed, 0) << "nodes that did not end with exit code 0";
}

// What a traced node did to SCORES.DAT and its temporaries, call by call:
// "write NAME", "fsync NAME", "rename FROM TO", "link FROM TO" (base
// names) and "fsync-dir PATH" for a directory's descriptor.
class ScoreFileCalls {
 public:
  void operator()(pid_t pid, const __ptrace_syscall_info& info) {
    const auto& a = info.entry.args;
    switch (info.entry.nr) {
      case SYS_write: case SYS_pwrite64: case SYS_writev:
        note("write " + baseName(descriptorPath(pid, a[0])));
        break;
      case SYS_fsync: case SYS_fdatasync: {
        const std::string path = descriptorPath(pid, a[0]);
        note(fs::is_directory(path) ? "fsync-dir " + path : "fsync " + baseName(path));
        break;
      }
      case SYS_rename: note("rename " + names(pid, a[0], a[1])); break;
      case SYS_renameat: case SYS_renameat2: note("rename " + names(pid, a[1], a[3])); break;
      case SYS_link: note("link " + names(pid, a[0], a[1])); break;
      case SYS_linkat: note("link " + names(pid, a[1], a[3])); break;
    }
  }
  std::vector<std::string> calls;

 private:
  static std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  static std::string descriptorPath(pid_t pid, uint64_t fd) {
    std::error_code ignored;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ignored).string();
  }
  static std::string tracedString(pid_t pid, uint64_t address) {
    std::ifstream memory("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
    memory.seekg(static_cast<std::streamoff>(address));
    std::string text;
    std::getline(memory, text, '\0');
    return text;
  }
  static std::string names(pid_t pid, uint64_t from, uint64_t to) {
    return baseName(tracedString(pid, from)) + " " + baseName(tracedString(pid, to));
  }
  void note(const std::string& call) {
    if (call.find("SCORES.DAT") != std::string::npos || call.rfind("fsync-dir ", 0) == 0) calls.push_back(call);
  }
};

// Each time a temporary takes SCORES.DAT's name, its bytes were synced
// after its last write and before the rename (or link), and the directory
// is synced after it, so that a power cut leaves one table or the other.
TEST(ScoresCrash, TheTemporaryIsSyncedBeforeItTakesTheNameAndTheDirectoryAfter) {
  const std::vector<CrashCase> cases = {
      {"a table replaced", scoreFile(tableOf({{30, "ALICE"}, {20, "BOB"}})), 25},
      {"the first table, created and then replaced", std::nullopt, 3},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScoreDir dir;
    dir.setTable(c.before);
    ScoreFileCalls trace;
    ASSERT_EQ(runTracedNode(dir.path(), "night owl", c.points, 0, std::ref(trace)).exitCode, 0);
    const std::vector<std::string>& calls = trace.calls;
    std::string shown;
    for (const std::string& call : calls) shown += "  " + call + "\n";
    const std::string syncDirectory = "fsync-dir " + fs::canonical(dir.path()).string();
    int namings = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      std::istringstream words(calls[i]);
      std::string verb, from, to;
      words >> verb >> from >> to;
      if ((verb != "rename" && verb != "link") || to != "SCORES.DAT") continue;
      ++namings;
      const auto before = std::find(calls.rbegin() + static_cast<long>(calls.size() - i), calls.rend(), "fsync " + from);
      ASSERT_NE(before, calls.rend()) << from << " is not synced before it takes the name:\n" << shown;
      const auto lastWrite = std::find(calls.rbegin() + static_cast<long>(calls.size() - i), calls.rend(), "write " + from);
      EXPECT_TRUE(lastWrite == calls.rend() || lastWrite > before) << from << " is written after its sync:\n" << shown;
      EXPECT_NE(std::find(calls.begin() + static_cast<long>(i) + 1, calls.end(), syncDirectory), calls.end())
          << "the directory is not synced after " << calls[i] << ":\n" << shown;
    }
    EXPECT_EQ(namings, c.before ? 1 : 2) << shown;
    std::printf("  %s:\n%s", c.what, shown.c_str());
  }
}

}  // namespace
