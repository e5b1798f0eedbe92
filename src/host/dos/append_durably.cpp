/*
 * Appends by rewriting: under the lock it reads the whole file and replaces it with the old bytes
 * plus the line. The first step that fails skips the rest.
 */
#include <cerrno>

#include "files/durable_file.h"
#include "host/dos/dos_io.h"
#include "host/dos/files.h"

void appendLineDurably(const Str255& name, const Str255& lockName, const std::string& line) {
  if (ioFailed()) return;
  ioNoteFile(name);
  LockFileHold hold;
  const std::string path = hostPath(name);
  std::string bytes;
  bool done = takeLockFile(hostPath(lockName), hold).empty() && readWholeFile(path, bytes, true).empty() &&
              replaceWholeFile(path, bytes + line + "\n").empty();
  // Taken before the release, whose own calls could change errno.
  const int err = errno;
  releaseLockFile(hold);
  if (!done) ioFail(dosErrorFromErrno(err, dos_error::kDiskWriteError));
}
