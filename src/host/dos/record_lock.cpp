// Locks on record files that another holder may replace by a rename: the
// lock is taken on the open file, then the name is looked at again. A file
// is only replaced by the holder of the exclusive lock on the file the name
// names, so a waiter that gets the lock on a file the name no longer names
// opens the name again and waits there.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"

namespace {

bool lockDescriptor(int fd, int operation) {
  int result;
  do result = flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

// True when the name still names the open file; false with nothing kept
// when it names another one; false with the failure kept when it names
// none.
bool nameStillNamesIt(const RecordFile& file) {
  struct stat held, named;
  if (fstat(file.fd, &held) != 0) {
    ioFail(dos_error::kAccessDenied);
    return false;
  }
  if (stat(file.path.c_str(), &named) != 0) {
    ioFail(dosOpenError(file.path, errno));
    return false;
  }
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The file the name names now, opened as the one held was: a reader's
// file need not be writable.
int reopenByName(const RecordFile& file, int& error) {
  if ((fcntl(file.fd, F_GETFL) & O_ACCMODE) != O_RDONLY) return openExistingReadWrite(file.path, error);
  const int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) error = dosOpenError(file.path, errno);
  return fd;
}

void lockNamedFile(RecordFile& file, int operation) {
  if (!recordReady(file)) return;
  for (;;) {
    if (!lockDescriptor(file.fd, operation)) {
      ioFail(dos_error::kAccessDenied);
      return;
    }
    if (nameStillNamesIt(file) || ioFailed()) return;
    int error = 0;
    const int fd = reopenByName(file, error);
    if (fd < 0) {
      ioFail(error);
      return;
    }
    close(file.fd);
    file.fd = fd;
  }
}

}  // namespace

void recordLock(RecordFile& file) { lockNamedFile(file, LOCK_EX); }

void recordLockShared(RecordFile& file) { lockNamedFile(file, LOCK_SH); }
