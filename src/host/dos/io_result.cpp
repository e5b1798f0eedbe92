/*
 * Keeps the first failure as a DOS error number until it is taken, and maps errno values to such
 * numbers. ioNoteFile() names the file being worked on, ioFail() stores the number together with
 * that name, and ioResult() clears the number so that operations run again. The state is one for
 * the whole process, so a failure on one file also holds back work on others.
 */
#include <cerrno>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"
#include "host/dos/process.h"

namespace {
int keptError = 0;
Str255 notedFile;
Str255 failedFile;
}  // namespace

bool ioFailed() { return keptError != 0; }

void ioFail(int code) {
  if (keptError != 0) return;
  keptError = code;
  failedFile = notedFile;
}

void ioNoteFile(const Str255& name) { notedFile = name; }

Str255 ioFailedFile() { return failedFile; }

const char* dosErrorMeaning(int code) {
  switch (code) {
    case dos_error::kFileNotFound: return "file not found";
    case dos_error::kPathNotFound: return "path not found";
    case dos_error::kTooManyOpenFiles: return "too many open files";
    case dos_error::kAccessDenied: return "access denied";
    case dos_error::kNotEnoughMemory: return "not enough memory";
    case dos_error::kReadPastEnd: return "read past end of file";
    case dos_error::kDiskWriteError: return "disk write error";
    case dos_error::kFileNotOpen: return "file not open";
    case dos_error::kInvalidNumber: return "invalid numeric format";
    default: return "error";
  }
}

int ioResult() {
  int code = keptError;
  // failedFile is left alone, so runtimeError() can still name the file after ioCheck() has taken
  // the number.
  keptError = 0;
  return code;
}

void ioCheck() {
  if (keptError != 0) runtimeError(ioResult());
}

int dosErrorFromErrno(int err, int otherwise) {
  // A value not listed falls to the caller's choice: EIO gives 5 after a failed open but 101 after
  // a failed close.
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
