// Record files written whole or not at all: the new contents go to a
// temporary file in the same directory, are flushed to disk and take the
// file's name in one rename (or, for a new file, one link), so that a crash
// at any moment leaves the old file or the new one and a failed write leaves
// the old one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/durable_file.h"
#include "files/write_all.h"
#include "host/dos/door_log.h"
#include "host/dos/dos_io.h"
#include "host/dos/files.h"

namespace {

// Copies what the old file holds from offset on.
bool copyTail(int from, off_t offset, int to) {
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t count = pread(from, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    if (!writeAll(to, buffer, static_cast<size_t>(count))) return false;
    offset += count;
  }
}

void writeInPlace(RecordFile& file, const void* records, int32_t count, const char* why) {
  logWrittenInPlace(file.path, why);
  const auto* bytes = static_cast<const uint8_t*>(records);
  for (int32_t record = 0; record < count; ++record) {
    recordSeek(file, record);
    recordWrite(file, bytes + static_cast<size_t>(record) * file.recordSize);
  }
}

// The replacement's contents, mode and owner, on disk, and its lock, taken
// before it gets the name so that a waiter finds it held.
bool fillReplacement(int fd, const RecordFile& file, const void* records, int32_t count, const struct stat& old) {
  const size_t size = static_cast<size_t>(count) * file.recordSize;
  return writeAll(fd, records, size) && copyTail(file.fd, static_cast<off_t>(size), fd) &&
         keepModeAndOwner(fd, old) && fsync(fd) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void failAndRemove(int fd, const std::string& temp, int otherwise) {
  const int err = errno;
  close(fd);
  unlink(temp.c_str());
  ioFail(dosErrorFromErrno(err, otherwise));
}

// A file system without hard links: created directly, so briefly empty.
void createInPlace(const std::string& path, const void* records, size_t size) {
  logWrittenInPlace(path, "its file system has no hard links");
  const int fd = createNewFile(path, 0666);
  if (fd < 0) {
    if (errno != EEXIST) ioFail(dosOpenError(path, errno));
    return;
  }
  const bool written = writeAll(fd, records, size);
  if (!written) ioFail(dosErrorFromErrno(errno, dos_error::kDiskWriteError));
  if (close(fd) != 0 && written) ioFail(dosErrorFromErrno(errno, dos_error::kDiskWriteError));
}

}  // namespace

void recordReplace(RecordFile& file, const void* records, int32_t count) {
  if (!recordReady(file)) return;
  struct stat old;
  if (fstat(file.fd, &old) != 0) {
    ioFail(dos_error::kDiskWriteError);
    return;
  }
  if (old.st_nlink > 1) return writeInPlace(file, records, count, "it has other hard links");
  const std::string target = realLocation(file.path);
  if (target.empty()) {
    ioFail(dosOpenError(file.path, errno));
    return;
  }
  // Only the holder of the lock makes this file: one found here was left by
  // a writer that died.
  const std::string temp = target + ".tmp";
  unlink(temp.c_str());
  const int fd = createNewFile(temp, 0600);
  if (fd < 0 && (errno == EACCES || errno == EPERM))
    return writeInPlace(file, records, count, "its directory does not let the door create a file");
  if (fd < 0) {
    ioFail(dosErrorFromErrno(errno, dos_error::kDiskWriteError));
    return;
  }
  if (!fillReplacement(fd, file, records, count, old) || rename(temp.c_str(), target.c_str()) != 0)
    return failAndRemove(fd, temp, dos_error::kDiskWriteError);
  close(file.fd);
  file.fd = fd;
  if (!syncDirectoryOf(target).empty()) ioFail(dos_error::kDiskWriteError);
}

void recordCreateWhole(const Str255& name, uint16_t recordSize, const void* records, int32_t count) {
  if (ioFailed()) return;
  ioNoteFile(name);
  const std::string path = hostPath(name);
  const size_t size = static_cast<size_t>(count) * recordSize;
  // Several nodes may create the file at once: each writes its own.
  const std::string temp = path + "." + std::to_string(getpid()) + ".tmp";
  unlink(temp.c_str());
  const int fd = createNewFile(temp, 0666);
  if (fd < 0) {
    ioFail(dosOpenError(path, errno));
    return;
  }
  if (!writeAll(fd, records, size) || fsync(fd) != 0) return failAndRemove(fd, temp, dos_error::kDiskWriteError);
  close(fd);
  // A link never replaces: where another node was first, its file stays.
  const bool linked = link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
  const int err = errno;
  unlink(temp.c_str());
  if (linked) {
    if (!syncDirectoryOf(path).empty()) ioFail(dos_error::kDiskWriteError);
  } else if (err == EPERM || err == EOPNOTSUPP) {
    createInPlace(path, records, size);
  } else {
    ioFail(dosErrorFromErrno(err, dos_error::kDiskWriteError));
  }
}
