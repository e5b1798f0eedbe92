#include <cerrno>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"
#include "host/dos/process.h"

namespace {
int keptError = 0;
}  // namespace

bool ioFailed() { return keptError != 0; }

void ioFail(int code) {
  if (keptError == 0) keptError = code;
}

int ioResult() {
  int code = keptError;
  keptError = 0;
  return code;
}

void ioCheck() {
  if (keptError != 0) runtimeError(ioResult());
}

int dosErrorFromErrno(int err, int otherwise) {
  switch (err) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EWOULDBLOCK:
      return dos_error::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos_error::kDiskWriteError;
    case ENOMEM:
      return dos_error::kNotEnoughMemory;
    default:
      return otherwise;
  }
}
