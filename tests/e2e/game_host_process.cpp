/*
 * Runs the game host as a child process for the tests and reads back what it leaves on disk. The
 * child's stderr goes to a log file, and that file is how the parent learns the port the system
 * chose and follows later events, by rereading it every 10 ms until a deadline. The child's wait
 * status is collected once and kept.
 */
#include "e2e/game_host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::string hostBinary() {
  std::string door = PARROTONE_BINARY;
  return door.substr(0, door.rfind('/') + 1) + "parrotone-host";
}

}  // namespace

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

GameHost::GameHost(const std::string& dir, int nodes, std::vector<std::string> options) : log_(dir + "/host.log") {
  pid_ = fork();
  if (pid_ == 0) {
    int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(log, STDERR_FILENO);
    // Port 0 lets the system pick a free port, which the log then names.
    std::vector<std::string> args{"parrotone-host", "--listen=127.0.0.1:0", "--nodes=" + std::to_string(nodes),
                                  std::string("--door=") + PARROTONE_BINARY, "--dir=" + dir};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(hostBinary().c_str(), argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
  }
  port_ = portAfter("listening on");
  // A host that would not start ends by itself: its exit code is the
  // test's to read, not a stop's.
  for (int i = 0; port_ == 0 && i < 500 && pid_ > 0; ++i) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int GameHost::portAfter(const std::string& label) const {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  const std::string listening = label + " 127.0.0.1:";
  for (;;) {
    const std::string text = log();
    if (size_t at = text.find(listening); at != std::string::npos) return std::atoi(text.c_str() + at + listening.size());
    // A log that begins with this prefix means no port will come, so the wait ends early.
    if (Clock::now() >= deadline || text.find("parrotone-host: ") == 0) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string GameHost::log() const {
  std::ifstream in(log_);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool GameHost::waitForLog(const std::string& text) const {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (log().find(text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int GameHost::stop() {
  // Also keeps a failed fork's -1 from kill, where it would signal every process it may.
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  waitpid(pid_, &status_, 0);
  pid_ = -1;
  return status_;
}

std::map<std::string, int> readScores(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, int> scores;
  // Records are 258 bytes: a two-byte score, a length byte and 255 bytes for the name. A shorter
  // tail is ignored.
  for (size_t at = 0; at + 258 <= bytes.size(); at += 258) {
    // Low byte first, signed: 2C 01 gives 300, FF FF gives -1.
    int score = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    std::string name = bytes.substr(at + 3, static_cast<uint8_t>(bytes[at + 2]));
    // Unnamed records are skipped; for a repeated name the last score stays.
    if (!name.empty()) scores[name] = score;
  }
  return scores;
}

TempDir::TempDir() {
  char pattern[] = "/tmp/parrotone-host-XXXXXX";
  // mkdtemp fills in the X's in pattern itself.
  path = mkdtemp(pattern) ? pattern : "";
}

TempDir::~TempDir() {
  if (!path.empty()) std::filesystem::remove_all(path);
}
