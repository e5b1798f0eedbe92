/*
 * Gets and changes the process's working directory; both do nothing while an I/O error is pending,
 * and report a failure of their own as path not found.
 */
#include <limits.h>
#include <unistd.h>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"

Str255 currentDirectory() {
  if (ioFailed()) return {};
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) {
    ioFail(dos_error::kPathNotFound);
    return {};
  }
  return Str255(buffer);
}

void changeDirectory(const Str255& path) {
  if (ioFailed()) return;
  ioNoteFile(path);
  if (chdir(hostPath(path).c_str()) != 0) ioFail(dos_error::kPathNotFound);
}
