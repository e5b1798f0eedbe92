// Runs a scenario in a forked child on the virtual PC and reads back what
// the program left: exit code, screens, bytes to the caller, files.
#include "support/scenario.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/startup.h"
#include "game/main_flow.h"
#include "host/dos/process.h"
#include "host/pc/console.h"
#include "host/pc/video.h"

namespace {

namespace fs = std::filesystem;

// These tags frame the child's stream. The trailer goes out last, so a child that dies midway
// through sending leaves a stream that parseResults refuses.
constexpr char kHeader[] = "PTR1";
constexpr char kTrailer[] = "END1";
// A run that neither ends nor moves virtual time on is stuck in a loop
// without host calls; it is stopped and reported as crashed.
constexpr int kRealSecondsBeforeKill = 120;

// Grows in the child's copy of memory after the fork, so the parent sees the text only through the
// pipe.
std::string childReport;
// The pipe's write end, kept at file scope because sendResults is used as a callback that receives
// only the exit code and the timeout flag.
int resultFd = -1;

// ---- child side ----

void put(std::string& out, const void* data, size_t size) { out.append(static_cast<const char*>(data), size); }
// Raw eight bytes in the machine's own order, which suffices because both ends are the same
// program on either side of a fork.
void putInt(std::string& out, int64_t value) { put(out, &value, sizeof value); }
// The length goes first, so content may hold zero bytes: "abc" is sent as the integer 3 and then
// three bytes.
void putBytes(std::string& out, const std::string& bytes) {
  putInt(out, static_cast<int64_t>(bytes.size()));
  out += bytes;
}

// A pipe may take only part of a large write, hence the loop. On an error it just stops, and the
// parent notices the missing trailer.
void writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The fields carry no names, so their order and sizes must match parseResults exactly; change both
// together.
void sendResults(int exitCode, bool timedOut) {
  ConsoleWindow w = conCurrentWindow();
  std::string out(kHeader, 4);
  putInt(out, exitCode);
  putInt(out, timedOut);
  putInt(out, virtualPcMilliseconds());
  // Sent without a length: kVideoBytes has to equal the size of Screen::cells, or every later
  // field would shift.
  put(out, videoMemory, kVideoBytes);
  // Turns a position within the window into one on the screen: a window starting at column 11 with
  // the cursor in its column 5 gives 15.
  putInt(out, w.x1 + conWhereX() - 1);
  putInt(out, w.y1 + conWhereY() - 1);
  const std::vector<std::string>& shots = virtualPcSnapshots();
  putInt(out, static_cast<int64_t>(shots.size()));
  for (const std::string& shot : shots) putBytes(out, shot);
  putBytes(out, virtualPcSent());
  putInt(out, static_cast<int64_t>(virtualPcWrites().size()));
  for (int bytes : virtualPcWrites()) putInt(out, bytes);
  putBytes(out, childReport);
  out.append(kTrailer, 4);
  writeAll(resultFd, out);
  // Skips the exit handlers and stdio buffers inherited from the test process, which would
  // otherwise run or be flushed a second time.
  _exit(0);
}

// The virtual PC is installed with sendResults before the hooks and the entry run. A failed chdir
// leaves with status 120 and an empty pipe, which the parent reports as an end without halting.
[[noreturn]] void runChild(const Scenario& scenario, const std::string& dir, int fd) {
  resultFd = fd;
  childReport.clear();
  if (chdir(dir.c_str()) != 0) _exit(120);
  virtualPcInstall(scenario, sendResults);
  doorInstallHooks();
  if (scenario.entry)
    scenario.entry();
  else
    parrotoneMain();
  // An entry that simply returns still ends through halt, with exit code 0.
  halt(0);
}

// ---- parent side ----

class Reader {
 public:
  explicit Reader(const std::string& data) : data_(data) {}
  bool ok() const { return ok_; }
  // A short read zeroes the output and makes the failure permanent, so callers can read many
  // fields and check once. pos_ never passes the end, which keeps the unsigned subtraction from
  // wrapping.
  void get(void* out, size_t size) {
    if (!ok_ || data_.size() - pos_ < size) {
      ok_ = false;
      std::memset(out, 0, size);
      return;
    }
    std::memcpy(out, data_.data() + pos_, size);
    pos_ += size;
  }
  int64_t getInt() {
    int64_t v = 0;
    get(&v, sizeof v);
    return v;
  }
  std::string getBytes() {
    int64_t n = getInt();
    // Checks the length before using it, so a damaged stream cannot ask for more than is left.
    if (!ok_ || n < 0 || static_cast<size_t>(n) > data_.size() - pos_) {
      ok_ = false;
      return {};
    }
    std::string s = data_.substr(pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return s;
  }
  bool expect(const char* tag) {
    char got[4];
    get(got, 4);
    return ok_ && std::memcmp(got, tag, 4) == 0;
  }

 private:
  const std::string& data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Reads in the order sendResults writes. Fields read before a failure stay in r; describeDeath
// then replaces the exit code and the report.
bool parseResults(const std::string& data, ScenarioResult& r) {
  Reader in(data);
  if (!in.expect(kHeader)) return false;
  r.exitCode = static_cast<int>(in.getInt());
  r.timedOut = in.getInt() != 0;
  r.endMs = in.getInt();
  in.get(r.screen.cells, sizeof r.screen.cells);
  r.cursorX = static_cast<int>(in.getInt());
  r.cursorY = static_cast<int>(in.getInt());
  int64_t shots = in.getInt();
  // Testing ok() here ends the loop at the first failed read, however large a damaged count is.
  for (int64_t i = 0; in.ok() && i < shots; ++i) {
    std::string shot = in.getBytes();
    Screen screen;
    std::memcpy(screen.cells, shot.data(), std::min(shot.size(), sizeof screen.cells));
    r.snapshots.push_back(screen);
  }
  r.sentToCaller = in.getBytes();
  const int64_t writes = in.getInt();
  for (int64_t i = 0; in.ok() && i < writes; ++i) r.writes.push_back(static_cast<int>(in.getInt()));
  r.report = in.getBytes();
  return in.expect(kTrailer);
}

// Reads until the child closes the pipe; false when it had to be killed.
bool readAll(int fd, pid_t child, std::string& data) {
  // One deadline for the whole run: output from the child does not extend it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRealSecondsBeforeKill);
  char buffer[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(child, SIGKILL);
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll that timed out goes round again, and the check at the top then kills the child.
    if (ready <= 0) continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that no process holds the write end any more, normally because the child has
    // ended.
    if (n <= 0) return true;
    data.append(buffer, static_cast<size_t>(n));
  }
}

std::string makeRunDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/parrotone-scenario-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name. An empty string
  // reports failure.
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

void writeFiles(const std::string& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [name, content] : files) {
    fs::path path = fs::path(dir) / name;
    // Names may contain directories: "NODE1/DOOR.SYS" first creates NODE1.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
}

// Copies of a result share this pointer, and the last one to go deletes the tree. Removal errors
// are swallowed, as a deleter must not throw.
std::shared_ptr<void> keeperOf(const std::string& dir) {
  return std::shared_ptr<void>(new std::string(dir), [](void* p) {
    auto* path = static_cast<std::string*>(p);
    std::error_code ignored;
    fs::remove_all(*path, ignored);
    delete path;
  });
}

// The killed case comes first because its status would otherwise read as an ordinary death by
// SIGKILL.
void describeDeath(int status, bool killed, ScenarioResult& r) {
  r.crashed = true;
  std::ostringstream why;
  if (killed) {
    why << "stopped: no end after " << kRealSecondsBeforeKill << " s of real time";
    r.exitCode = -1;
  } else if (WIFSIGNALED(status)) {
    why << "died by signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status)) << ")";
    r.exitCode = -1;
  } else {
    why << "exited with status " << WEXITSTATUS(status) << " without halting";
    r.exitCode = WEXITSTATUS(status);
  }
  r.report = why.str();
}

}  // namespace

std::string Screen::row(int y) const {
  std::string out;
  if (y < 1 || y > 25) return out;
  for (int x = 1; x <= 80; ++x) out += ch(x, y);
  return out;
}

std::string Screen::text(int x1, int x2, int y) const {
  std::string r = row(y);
  if (r.empty() || x1 < 1 || x2 < x1) return {};
  // Columns past 80 are cut off: x1 = 75 and x2 = 90 give the six characters from 75 to 80.
  return r.substr(static_cast<size_t>(x1 - 1), static_cast<size_t>(std::min(x2, 80) - x1 + 1));
}

// Searches row by row, so text that wraps onto the next row is not found.
bool Screen::contains(const std::string& text) const {
  for (int y = 1; y <= 25; ++y)
    if (row(y).find(text) != std::string::npos) return true;
  return false;
}

// A missing file reads as empty, just like an empty one; fileExists tells them apart.
std::string ScenarioResult::readFile(const std::string& name) const {
  std::ifstream in(fs::path(dir) / name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool ScenarioResult::fileExists(const std::string& name) const { return fs::exists(fs::path(dir) / name); }

ScenarioResult runScenario(const Scenario& scenario) {
  ScenarioResult result;
  result.dir = makeRunDirectory();
  if (result.dir.empty()) {
    result.crashed = true;
    result.report = "cannot make a temporary directory";
    return result;
  }
  result.dirKeeper = keeperOf(result.dir);
  writeFiles(result.dir, scenario.files);

  int fds[2];
  // Close-on-exec keeps a program started during the run from holding the write end open and
  // delaying the end of the stream.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    result.crashed = true;
    result.report = "cannot make a pipe";
    return result;
  }
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    result.crashed = true;
    result.report = "cannot fork";
    return result;
  }
  if (child == 0) {
    close(fds[0]);
    runChild(scenario, result.dir, fds[1]);
  }
  // Without this the parent's own copy would keep the pipe open, and readAll would wait until its
  // deadline.
  close(fds[1]);
  std::string data;
  bool finished = readAll(fds[0], child, data);
  close(fds[0]);
  int status = 0;
  // Reaped only after the pipe is drained: a child blocked on a full pipe would never end if the
  // parent waited first.
  waitpid(child, &status, 0);
  if (finished && parseResults(data, result)) return result;
  describeDeath(status, !finished, result);
  return result;
}

// Calls add up within a run. Text added outside one reaches no result, since runChild clears it.
void scenarioReport(const std::string& text) { childReport += text; }
