/*
 * Runs program code inside the fuzzer's process and turns its end into a C++ exception. The
 * virtual PC is handed programEnded, which fills the shared outcome and throws ProgramEnd;
 * runInProcess catches that and returns the outcome. A run does not empty the scratch directory,
 * so files written before it are there for it, and what it leaves can be read afterwards.
 */
#include "support/in_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/door_info.h"
#include "door/startup.h"
#include "host/dos/files.h"
#include "host/pc/console.h"
#include "host/pc/video.h"

namespace {

namespace fs = std::filesystem;

// The end of a run unwinds the program's frames back to the runner, so that
// what they hold is freed as the real program's exit frees it.
struct ProgramEnd {};

InProcessOutcome outcome;
std::string scratch;

void removeScratch() {
  std::error_code ignored;
  if (!scratch.empty()) fs::remove_all(scratch, ignored);
}

void enterScratch() {
  if (!scratch.empty()) return;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/parrotone-fuzz-XXXXXX";
  fuzzCheck(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch directory");
  scratch = pattern;
  // Runs at a normal exit; abort skips it, so a failed fuzzCheck leaves the directory behind.
  std::atexit(removeScratch);
  fuzzCheck(chdir(scratch.c_str()) == 0, "cannot enter the scratch directory");
}

[[noreturn]] void programEnded(int exitCode, bool timedOut) {
  outcome.returned = false;
  outcome.exitCode = exitCode;
  outcome.timedOut = timedOut;
  throw ProgramEnd{};
}

void freshProgramState() {
  doorInfo = DoorInfo{};
  // Reading the result clears a file error kept from the previous run.
  ioResult();
  conWindow(1, 1, kScreenColumns, kScreenRows);
  conAttr = 7;
  conClear();
}

// A run that ends while a file is open leaves its descriptor open; what a
// run opened is closed after it, and nothing else (the sanitizers' and
// libFuzzer's own descriptors stay).
constexpr int kMaxTrackedFd = 1024;
bool openBefore[kMaxTrackedFd];

void noteOpenDescriptors() {
  for (int fd = 0; fd < kMaxTrackedFd; ++fd) openBefore[fd] = fcntl(fd, F_GETFD) != -1;
}

void closeDescriptorsOfRun() {
  // Starts at 3 to spare the standard streams. If descriptor 7 was closed before the run and is
  // open now, it is closed; one that was open before stays.
  for (int fd = 3; fd < kMaxTrackedFd; ++fd)
    if (!openBefore[fd] && fcntl(fd, F_GETFD) != -1) close(fd);
}

}  // namespace

void fuzzCheck(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

void fuzzMachineStart() {
  try {
    virtualPcInstall(VirtualPcSetup{}, programEnded);
    doorInstallHooks();
  } catch (const ProgramEnd&) {
  }
}

void clearScratchDirectory() {
  enterScratch();
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch)) {
    std::error_code ignored;
    // Owner rights are added first, since a folder without write permission would keep its
    // contents from being removed.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(entry.path(), ignored);
  }
}

void writeScratchFile(const std::string& name, std::string_view content) {
  enterScratch();
  const fs::path path = fs::path(scratch) / name;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string readScratchFile(const std::string& name) {
  // A file that cannot be opened gives an empty string, just as an empty file does.
  std::ifstream in(fs::path(scratch) / name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

InProcessOutcome runInProcess(const VirtualPcSetup& setup, void (*entry)()) {
  enterScratch();
  noteOpenDescriptors();
  outcome = InProcessOutcome{};
  try {
    virtualPcInstall(setup, programEnded);
    doorInstallHooks();
    freshProgramState();
    entry();
    // Reached only when entry comes back; after a throw, returned stays false beside the exit code
    // that programEnded stored.
    outcome.returned = true;
  } catch (const ProgramEnd&) {
  }
  closeDescriptorsOfRun();
  return outcome;
}

std::string screenRow(int y) {
  std::string row;
  for (int x = 1; x <= kScreenColumns; ++x) row += static_cast<char>(videoMemory[videoOffset(x, y)]);
  return row;
}
