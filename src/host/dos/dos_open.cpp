/*
 * Opens existing files for update and turns a failed open into the DOS error number that fits,
 * telling a missing file from a missing directory.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"

namespace {

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory that holds the last component of path.
std::string parentOf(const std::string& path) {
  // Trailing slashes are passed over: "data/x/" gives "data", "x" gives "." and "/x" gives "/".
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  size_t slash = path.find_last_of('/', end);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool hasWritePermission(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

int dosOpenError(const std::string& path, int err) {
  if (err == ENOENT && !isDirectory(parentOf(path))) return dos_error::kPathNotFound;
  return dosErrorFromErrno(err, dos_error::kAccessDenied);
}

int openExistingReadWrite(const std::string& path, int& error) {
  // O_NONBLOCK keeps the open from waiting on a device or FIFO of that name; fstat() then refuses
  // anything but a regular file, and the flag is cleared before the descriptor is handed out.
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = dosOpenError(path, errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !hasWritePermission(st)) {
    close(fd);
    error = dos_error::kAccessDenied;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
