/*
 * Replaces small files by way of a synced temporary and a rename, and provides the lock and the
 * whole-file read that go with it. A caller changing a file takes the lock, reads, calls
 * replaceWholeFile and releases the lock. The text-returning functions give an empty string for
 * success, while writeFileWhole gives an errno that replaceWholeFile turns into text.
 */
#include "files/durable_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/write_all.h"

namespace {

std::string failure(const std::string& path, int err) { return path + ": " + std::strerror(err); }

// "a.dat" gives ".", "/a.dat" gives "/" and "/x/a.dat" gives "/x".
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Waits until any other holder lets go. A lock already in hold is released first, so its
// descriptor does not leak.
std::string takeLockFile(const std::string& path, LockFileHold& hold) {
  releaseLockFile(hold);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return failure(path, errno);
  int result;
  do result = flock(fd, LOCK_EX);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Saved first, because close may change errno.
    const int err = errno;
    close(fd);
    return failure(path, err);
  }
  hold.fd = fd;
  return {};
}

// Closing the descriptor drops the lock, and -1 makes a second release do nothing. The lock file
// itself stays on disk.
void releaseLockFile(LockFileHold& hold) {
  if (hold.fd >= 0) close(hold.fd);
  hold.fd = -1;
}

// After a read error bytes may hold the part read so far, so use it only when the result is empty.
std::string readWholeFile(const std::string& path, std::string& bytes, bool missingIsEmpty) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return (errno == ENOENT && missingIsEmpty) ? "" : failure(path, errno);
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      return failure(path, err);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return {};
}

std::string syncDirectoryOf(const std::string& path) {
  const std::string dir = directoryOf(path);
  // A directory the process may not read, or a file system that cannot
  // sync one, is no failure: the rename stands as the system keeps it.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? "" : failure(dir, errno);
  const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int err = errno;
  close(fd);
  return synced ? "" : failure(dir, err);
}

int createNewFile(const std::string& path, mode_t mode) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
}

std::string realLocation(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string location(resolved);
  std::free(resolved);
  return location;
}

bool keepModeAndOwner(int fd, const struct stat& old) {
  // An unprivileged process usually may not change the owner, so the group alone is tried next.
  // That result is ignored; only a failed mode change counts as failure.
  if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  return fchmod(fd, old.st_mode & 07777) == 0;
}

int writeFileWhole(const std::string& path, const std::string& bytes) {
  struct stat old;
  const bool existed = stat(path.c_str(), &old) == 0;
  // The real path is used because renaming over a symbolic link would replace the link itself.
  const std::string target = existed ? realLocation(path) : path;
  if (target.empty()) return errno;
  const std::string temp = target + "." + std::to_string(getpid()) + ".tmp";
  // A leftover with the same process id would make the exclusive create below fail.
  unlink(temp.c_str());
  const int fd = createNewFile(temp, 0666);
  if (fd < 0) return errno;
  // The order matters: the bytes, mode and owner are complete and synced before the rename makes
  // them visible. The first failing step skips the rest.
  const bool written = writeAll(fd, bytes.data(), bytes.size()) && (!existed || keepModeAndOwner(fd, old)) &&
                       fsync(fd) == 0 && rename(temp.c_str(), target.c_str()) == 0;
  const int err = errno;
  close(fd);
  if (!written) {
    unlink(temp.c_str());
    return err;
  }
  return syncDirectoryOf(target).empty() ? 0 : EIO;
}

std::string replaceWholeFile(const std::string& path, const std::string& bytes) {
  const int error = writeFileWhole(path, bytes);
  return error == 0 ? "" : failure(path, error);
}
