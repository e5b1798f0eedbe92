/*
 * Reads and writes fixed-size records at the descriptor's current position, with DOS error numbers
 * for failures. recordOpen() or recordCreate() sets the descriptor, path and record size;
 * recordSeek() places the position, and a full read or write moves it on by one record, so
 * sequential access needs no further seeks. Apart from closing, operations do nothing while a
 * failure is kept, so a run of calls can be tested once at its end.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/write_all.h"
#include "host/dos/dos_io.h"
#include "host/dos/files.h"

bool recordReady(const RecordFile& file) {
  if (ioFailed()) return false;
  if (file.fd < 0) {
    ioFail(dos_error::kFileNotOpen);
    return false;
  }
  return true;
}

namespace {

// Closes the descriptor; a failure (a write that the close finally lost) is
// kept unless one is kept already.
void releaseDescriptor(RecordFile& file) {
  // On Linux the descriptor is already gone after EINTR, so that is not taken as a failure. The
  // field is reset in either case, which keeps the same number from being closed twice.
  if (file.fd >= 0 && close(file.fd) != 0 && errno != EINTR)
    ioFail(dosErrorFromErrno(errno, dos_error::kDiskWriteError));
  file.fd = -1;
}

// An existing entry of that path that DOS would not let be replaced: a
// directory, a device or a read-only file.
bool isProtected(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

void recordOpen(RecordFile& file, const Str255& name, uint16_t recordSize) {
  if (ioFailed()) return;
  ioNoteFile(name);
  releaseDescriptor(file);
  int error = 0;
  file.path = hostPath(name);
  file.fd = openExistingReadWrite(file.path, error);
  file.recordSize = recordSize;
  if (file.fd < 0) ioFail(error);
}

void recordCreate(RecordFile& file, const Str255& name, uint16_t recordSize) {
  if (ioFailed()) return;
  ioNoteFile(name);
  releaseDescriptor(file);
  file.recordSize = recordSize;
  file.path = hostPath(name);
  // Checked before opening, because O_TRUNC would empty a read-only file when the process runs as
  // root.
  if (isProtected(file.path)) {
    ioFail(dos_error::kAccessDenied);
    return;
  }
  file.fd = open(file.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (file.fd < 0) ioFail(dosOpenError(file.path, errno));
}

void recordSeek(RecordFile& file, int32_t record) {
  if (!recordReady(file)) return;
  if (record < 0) {
    ioFail(dos_error::kReadPastEnd);
    return;
  }
  // Widened before multiplying: record 40000 of 60000 bytes each starts at 2400000000, which a
  // signed 32-bit product cannot hold.
  off_t offset = static_cast<off_t>(record) * file.recordSize;
  if (lseek(file.fd, offset, SEEK_SET) < 0) ioFail(dos_error::kReadPastEnd);
}

void recordRead(RecordFile& file, void* record) {
  if (!recordReady(file)) return;
  auto* bytes = static_cast<uint8_t*>(record);
  size_t done = 0;
  while (done < file.recordSize) {
    ssize_t count = read(file.fd, bytes + done, file.recordSize - done);
    if (count < 0 && errno == EINTR) continue;
    // The end of the file in the middle of a record fails as well; the part already read stays in
    // the caller's buffer.
    if (count <= 0) {
      ioFail(dos_error::kReadPastEnd);
      return;
    }
    done += static_cast<size_t>(count);
  }
}

void recordWrite(RecordFile& file, const void* record) {
  if (!recordReady(file)) return;
  if (!writeAll(file.fd, record, file.recordSize)) ioFail(dos_error::kDiskWriteError);
}

int32_t recordCount(RecordFile& file) {
  if (!recordReady(file)) return 0;
  struct stat st;
  if (fstat(file.fd, &st) != 0) {
    ioFail(dos_error::kReadPastEnd);
    return 0;
  }
  if (file.recordSize == 0) return 0;
  // Rounds down: 1050 bytes in records of 100 count as 10.
  off_t count = st.st_size / file.recordSize;
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

void recordClose(RecordFile& file) {
  if (file.fd < 0) {
    if (!ioFailed()) ioFail(dos_error::kFileNotOpen);
    return;
  }
  // The descriptor and its lock go even while a failure is kept.
  releaseDescriptor(file);
}
