#include "files/left_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

// A process's start and a file's time are both kept in whole ticks or
// seconds: this much earlier still counts as "no later".
constexpr time_t kClockSlackSeconds = 2;

// A small file of /proc, whole; empty when it cannot be read. Read with
// plain calls so that the door carries no stream library.
std::string procText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  close(fd);
  return text;
}

time_t bootTime() {
  const std::string stat = procText("/proc/stat");
  const size_t at = stat.find("\nbtime ");
  return at == std::string::npos ? 0 : static_cast<time_t>(std::strtoll(stat.c_str() + at + 7, nullptr, 10));
}

// When the process began, or 0 when that cannot be read.
time_t processStart(pid_t pid) {
  const std::string line = procText("/proc/" + std::to_string(pid) + "/stat");
  // The command's name is in parentheses and may hold spaces: fields are
  // counted after its closing one. starttime is field 22; state is 3.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  const char* field = line.c_str() + close + 1;
  for (int number = 3; number <= 22; ++number) {
    while (*field == ' ') ++field;
    if (*field == '\0') return 0;
    if (number == 22) {
      const time_t boot = bootTime();
      const long ticks = sysconf(_SC_CLK_TCK);
      if (boot == 0 || ticks <= 0) return 0;
      return boot + static_cast<time_t>(std::strtoull(field, nullptr, 10) / static_cast<unsigned long long>(ticks));
    }
    while (*field != ' ' && *field != '\0') ++field;
  }
  return 0;
}

// "LEAGUE.DAT.123.tmp" into "LEAGUE.DAT" and 123; false for other names.
bool splitTemporaryName(const std::string& name, std::string& base, pid_t& pid) {
  const std::string tail = ".tmp";
  if (name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string stem = name.substr(0, name.size() - tail.size());
  const size_t dot = stem.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == stem.size() || stem.size() - dot > 11) return false;
  for (size_t i = dot + 1; i < stem.size(); ++i)
    if (stem[i] < '0' || stem[i] > '9') return false;
  const long long number = std::strtoll(stem.c_str() + dot + 1, nullptr, 10);
  if (number <= 0 || number > 0x7FFFFFFF) return false;
  base = stem.substr(0, dot);
  pid = static_cast<pid_t>(number);
  return true;
}

}  // namespace

std::string durationText(int64_t seconds) {
  for (const auto& [size, unit] : {std::pair<int64_t, const char*>{86400, "day"}, {3600, "hour"}, {60, "minute"}, {1, "second"}})
    if (seconds % size == 0) return std::to_string(seconds / size) + " " + unit + (seconds == size ? "" : "s");
  return {};
}

bool writerMayLive(pid_t pid, time_t when) {
  if (pid <= 0) return false;
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  const time_t start = processStart(pid);
  return start == 0 || start <= when + kClockSlackSeconds;
}

std::vector<RemovedTemporary> removeLeftTemporaries(const std::string& dir,
                                                    const std::function<bool(const std::string&)>& ours,
                                                    int64_t maxAgeSeconds) {
  std::vector<RemovedTemporary> removed;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return removed;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(listing)) {
    std::string base;
    pid_t pid = 0;
    if (!splitTemporaryName(entry->d_name, base, pid) || !ours(base)) continue;
    const std::string path = dir + "/" + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::string why;
    if (!writerMayLive(pid, st.st_mtime))
      why = "its writer, process " + std::to_string(pid) + ", is gone";
    else if (now - st.st_mtime > maxAgeSeconds)
      why = "it is older than " + durationText(maxAgeSeconds);
    if (!why.empty() && unlink(path.c_str()) == 0) removed.push_back({path, why});
  }
  closedir(listing);
  return removed;
}
