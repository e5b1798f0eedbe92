#pragma once
// DOS file semantics over POSIX. Names use "\" or "/" as separators and a
// path component that does not exist as written is looked up without regard
// to letter case. A drive prefix ("C:") is dropped.
//
// Every operation records its first failure as a DOS error number and does
// nothing while a failure is kept; ioResult() takes the number and clears it.
// Callers that do not test results call ioCheck(), which turns a kept failure
// into the run-time error report.

#include <cstdint>
#include <string>

#include "base/str255.h"

namespace dos_error {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kNotEnoughMemory = 8;
constexpr int kReadPastEnd = 100;
constexpr int kDiskWriteError = 101;
constexpr int kFileNotOpen = 103;
constexpr int kInvalidNumber = 106;
}  // namespace dos_error

// What a DOS error number means: "access denied".
const char* dosErrorMeaning(int code);

// Takes the kept error number (0 when none) and clears it.
int ioResult();
// The name of the file last opened when the last failure was kept (empty
// when none was), for the run-time error report.
Str255 ioFailedFile();
// Ends the program with the run-time error report when a failure is kept.
void ioCheck();

// The host path a DOS name resolves to (case-insensitive component lookup).
std::string hostPath(const Str255& name);
// That path from the root, as the sysop would look for it (as it is when the
// working directory cannot be read).
std::string absoluteHostPath(const Str255& name);

struct TextFile {
  int fd = -1;
  uint8_t buffer[512];
  int bufferLength = 0;
  int bufferPos = 0;
  bool atEnd = false;
};

void textOpenRead(TextFile& file, const Str255& name);
// The rest of the current line (its first 255 characters); stays on the line.
Str255 textReadLine(TextFile& file);
// Moves to the start of the next line. A line ends at LF, at CR LF, at CRs
// that an LF follows ("\r\r\n"), or at a CR alone.
void textSkipLine(TextFile& file);
// A decimal integer: skips blanks, tabs and line ends, stops at the next
// blank, tab or line end. Nothing before the end of the file reads 0; text
// that is not a number is a failure (106).
int32_t textReadInt(TextFile& file);
// The same, for a number that may carry a decimal fraction ("15286.00",
// "-2.5"): its whole part. A point without digits on both sides fails.
int32_t textReadWholePart(TextFile& file);
void textClose(TextFile& file);

struct RecordFile {
  int fd = -1;
  uint16_t recordSize = 0;
  std::string path;  // the host path it was opened by
};

// Opens an existing file for reading and writing.
void recordOpen(RecordFile& file, const Str255& name, uint16_t recordSize);
// Creates a new, empty file (replacing one of that name).
void recordCreate(RecordFile& file, const Str255& name, uint16_t recordSize);
// Creates the file holding count records, whole or not at all, unless a
// file of that name exists; an existing file is left as it is.
void recordCreateWhole(const Str255& name, uint16_t recordSize, const void* records, int32_t count);
// Hold an advisory lock until the file is closed: exclusive for a writer,
// shared for a reader. The lock is always on the file the name names once
// it is held: a file that another holder replaced while this one waited is
// opened again by its name and locked in turn.
void recordLock(RecordFile& file);
void recordLockShared(RecordFile& file);
// Writes count records from record 0 on, as seeking to each and writing it
// would (bytes past them stay), but replaces the file whole: the result goes
// to a new file beside it with its mode and owner, is flushed to disk and
// renamed over it. A failure leaves the file as it was and removes the new
// one. Wants the exclusive lock; afterwards the file is the new one, still
// locked. Where the directory lets no file be made, or the file has other
// hard links, the records are written in place and the log says so.
void recordReplace(RecordFile& file, const void* records, int32_t count);
void recordSeek(RecordFile& file, int32_t record);
void recordRead(RecordFile& file, void* record);
void recordWrite(RecordFile& file, const void* record);
// Number of whole records in the file.
int32_t recordCount(RecordFile& file);
void recordClose(RecordFile& file);

// Appends line to the file name under the lock file lockName, replacing
// the file whole, so that a crash leaves the old lines or the new ones.
void appendLineDurably(const Str255& name, const Str255& lockName, const std::string& line);

// True when the file can be opened for reading and writing. A file without
// any write permission counts as read-only, as DOS's attribute would, even
// for root. Records nothing.
bool canOpenReadWrite(const Str255& name);
// True when a directory entry of that name exists in the current directory,
// whatever its attributes.
bool directoryEntryExists(const Str255& name);

// Current directory as the program sees it, and setting it back; a failure
// is kept as with the other operations.
Str255 currentDirectory();
void changeDirectory(const Str255& path);
