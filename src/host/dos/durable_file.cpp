/*
 * Reads, locks and replaces small files by host path, reporting a failure as text of the form
 * "path: reason". appendLineDurably() is the door's way in: it resolves DOS names, takes the lock,
 * reads the file and writes it back one line longer, keeping a failure as a DOS number instead.
 * The lock is advisory, so it holds off only those who take the same lock file.
 */
#include "host/dos/durable_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"

namespace {

std::string failure(const std::string& path, int err) { return path + ": " + std::strerror(err); }

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string takeLockFile(const std::string& path, LockFileHold& hold) {
  // A lock still held is dropped first, or its descriptor would be lost when hold.fd is
  // overwritten.
  releaseLockFile(hold);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return failure(path, errno);
  int result;
  do result = flock(fd, LOCK_EX);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    // close() may change errno, so the cause is saved before it.
    const int err = errno;
    close(fd);
    return failure(path, err);
  }
  hold.fd = fd;
  return {};
}

void releaseLockFile(LockFileHold& hold) {
  // Closing the descriptor ends the flock() lock. The lock file stays on disk: removing it could
  // let a waiter and a newcomer lock two different files of that name.
  if (hold.fd >= 0) close(hold.fd);
  hold.fd = -1;
}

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
      // The bytes read before the failure stay in the caller's string, so the result must be
      // tested before they are used.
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

std::string replaceWholeFile(const std::string& path, const std::string& bytes) {
  const int error = writeFileWhole(path, bytes);
  return error == 0 ? "" : failure(path, error);
}

void appendLineDurably(const Str255& name, const Str255& lockName, const std::string& line) {
  if (ioFailed()) return;
  ioNoteFile(name);
  LockFileHold hold;
  const std::string path = hostPath(name);
  std::string bytes;
  // The read comes after the lock, or a line added by another node in between would be lost. The
  // chain stops at the first failing step, so a failed read never leads to a replacement.
  bool done = takeLockFile(hostPath(lockName), hold).empty() && readWholeFile(path, bytes, true).empty() &&
              replaceWholeFile(path, bytes + line + "\n").empty();
  const int err = errno;
  releaseLockFile(hold);
  if (!done) ioFail(dosErrorFromErrno(err, dos_error::kDiskWriteError));
}
