#pragma once
// Shared by the file services: the kept failure, DOS error numbers for
// POSIX errors, and opening by host path.

#include <string>
#include <string_view>

#include "base/str255.h"

// True while a failure is kept; every file operation then does nothing.
bool ioFailed();
// Keeps code as the failure unless one is kept already.
void ioFail(int code);
// The file that the following operations work on, named when it is opened.
void ioNoteFile(const Str255& name);

// The DOS error number for a POSIX errno; otherwise when none fits.
int dosErrorFromErrno(int err, int otherwise);
// The DOS error number for an open of path that failed with err: a missing
// file is 2, a missing directory on the way to it is 3.
int dosOpenError(const std::string& path, int err);

// Opens an existing regular file for reading and writing. A file without
// any write permission bit is refused as DOS refuses a read-only file, even
// where the process could write it. Returns the descriptor (close-on-exec),
// or -1 with the DOS error number in error.
int openExistingReadWrite(const std::string& path, int& error);

// True when a record file operation may go on: no failure kept and the file
// open (else 103 is kept).
struct RecordFile;
bool recordReady(const RecordFile& file);

// Equal names when a-z and A-Z count as the same letters.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);
