/*
 * Takes a flag by writing its full text to a temporary and hard-linking that to the flag's name,
 * which fails when the name exists, so one process at most wins. When the name is taken,
 * takeBusyFlag has removeIfStale judge the holder and tries once more if the flag was removed.
 * Processes share no state but the file itself: its text names the maker, and its modification
 * time gives its age. A caller must look at the returned error before the outcome.
 */
#include "league/busy_flag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files/left_temporaries.h"
#include "files/write_all.h"

namespace {

// The spaces belong to the format: a whole flag reads "1234 parrotone-league pid:[4026531836]" and
// a newline.
constexpr const char* kMaker = " parrotone-league ";

std::string pidNamespace() {
  char link[64] = {};
  // readlink adds no terminator, so the length it returns marks the end of the text.
  const ssize_t n = readlink("/proc/self/ns/pid", link, sizeof link - 1);
  return n > 0 ? std::string(link, static_cast<size_t>(n)) : "pid:[?]";
}

std::string ownFlagText() { return std::to_string(getpid()) + kMaker + pidNamespace() + "\n"; }

// The path must hold a slash; without one this returns the file's name.
std::string directoryOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The process id of a flag that parrotone-league made in this pid
// namespace, or 0.
pid_t ownFlagPid(const std::string& text) {
  const size_t maker = text.find(kMaker);
  // The maker's offset equals the number of pid digits: 0 means no pid, and more than 9 might not
  // fit. All that follows must match exactly, so a flag from another pid namespace, where the
  // number means a different process, yields 0 and is judged by age alone.
  if (maker == std::string::npos || maker == 0 || maker > 9 || text.substr(maker) != std::string(kMaker) + pidNamespace() + "\n")
    return 0;
  for (size_t i = 0; i < maker; ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  return static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Why the flag at path is stale, or empty while its holder may live. A
// stale flag is removed unless another has taken its place meanwhile.
std::string removeIfStale(const std::string& path, int64_t staleSeconds) {
  // O_NONBLOCK keeps a FIFO under this name from blocking the open, and O_NOFOLLOW refuses a
  // symbolic link. A flag that cannot be opened or read counts as held.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  struct stat held;
  char bytes[96] = {};
  const bool readable = fstat(fd, &held) == 0 && read(fd, bytes, sizeof bytes - 1) >= 0;
  close(fd);
  if (!readable) return {};
  const int64_t age = static_cast<int64_t>(time(nullptr) - held.st_mtime);
  std::string why;
  const pid_t pid = ownFlagPid(bytes);
  // Strictly older: with a limit of 3600 seconds, a flag aged 3600 stays and one aged 3601 goes.
  if (age > staleSeconds)
    why = "it is older than stale-bsy (" + durationText(staleSeconds) + ")";
  else if (pid != 0 && !writerMayLive(pid, held.st_mtime))
    why = "parrotone-league process " + std::to_string(pid) + ", which made it, is gone";
  struct stat now;
  // The name may by now belong to a new flag, so device and inode must still be those of the file
  // that was judged.
  if (why.empty() || lstat(path.c_str(), &now) != 0 || now.st_ino != held.st_ino || now.st_dev != held.st_dev)
    return {};
  // A failed unlink reports no reason, so the caller does not try again.
  return unlink(path.c_str()) == 0 ? why : std::string();
}

// A file system without hard links: the flag is made in place, and is
// briefly empty, as a mailer's is.
std::string makeInPlace(const std::string& path, FlagOutcome& outcome) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0 && errno == EEXIST) {
    outcome = FlagOutcome::Busy;
    return {};
  }
  if (fd < 0) return path + ": " + std::strerror(errno);
  const std::string text = ownFlagText();
  const bool written = writeAll(fd, text.data(), text.size());
  // Saved before close and unlink can overwrite it.
  const int err = errno;
  close(fd);
  if (!written) {
    // A partly written flag left here would keep the node busy though nobody holds it.
    unlink(path.c_str());
    return path + ": " + std::strerror(err);
  }
  outcome = FlagOutcome::Taken;
  return {};
}

// Links the temporary to the flag's name: Taken or Busy, or what is wrong.
std::string placeFlag(const std::string& temp, const std::string& path, FlagOutcome& outcome) {
  // Set beforehand, so EEXIST can return as an ordinary Busy without an error.
  outcome = FlagOutcome::Busy;
  if (link(temp.c_str(), path.c_str()) == 0) {
    outcome = FlagOutcome::Taken;
    return {};
  }
  if (errno == EEXIST) return {};
  if (errno == EPERM || errno == EOPNOTSUPP) return makeInPlace(path, outcome);
  return path + ": " + std::strerror(errno);
}

std::string writeTemporary(const std::string& temp) {
  // An earlier process with the same pid may have left this name, and O_EXCL would then fail.
  unlink(temp.c_str());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0644);
  if (fd < 0) return temp + ": " + std::strerror(errno);
  const std::string text = ownFlagText();
  const bool written = writeAll(fd, text.data(), text.size());
  const int err = errno;
  close(fd);
  return written ? "" : temp + ": " + std::strerror(err);
}

}  // namespace

std::string takeBusyFlag(const std::string& path, int64_t staleSeconds, FlagOutcome& outcome,
                         std::vector<std::string>& notes) {
  const std::string flagName = nameOf(path);
  for (const RemovedTemporary& left : removeLeftTemporaries(
           directoryOf(path), [&](const std::string& base) { return base == flagName; }, staleSeconds))
    notes.push_back("removed " + left.path + ", a busy flag not finished: " + left.why);
  // The pid gives each live process its own name, such as 00fa0001.bsy.1234.tmp, in the flag's
  // directory, as a hard link cannot cross file systems.
  const std::string temp = path + "." + std::to_string(getpid()) + ".tmp";
  std::string error = writeTemporary(temp);
  if (!error.empty()) return error;
  error = placeFlag(temp, path, outcome);
  if (error.empty() && outcome == FlagOutcome::Busy) {
    const std::string why = removeIfStale(path, staleSeconds);
    if (!why.empty()) {
      notes.push_back("removed the stale busy flag " + path + ": " + why);
      // Another process may take the name first; the outcome is then Busy again, with no third
      // attempt.
      error = placeFlag(temp, path, outcome);
    }
  }
  // The flag is a second link to the same file, so it outlives the temporary's name.
  unlink(temp.c_str());
  return error;
}

// For the holder only: the flag is removed without looking at whose it is.
void releaseBusyFlag(const std::string& path) { unlink(path.c_str()); }
