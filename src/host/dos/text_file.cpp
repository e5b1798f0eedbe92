#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"

namespace {

constexpr int kDosEndOfFile = 0x1A;

// True when the operation may go on: no failure kept and the file open.
bool ready(const TextFile& file) {
  if (ioFailed()) return false;
  if (file.fd < 0) {
    ioFail(dos_error::kFileNotOpen);
    return false;
  }
  return true;
}

// The next byte without taking it, or -1 at the end of the file.
int peekByte(TextFile& file) {
  if (file.atEnd) return -1;
  if (file.bufferPos >= file.bufferLength) {
    ssize_t count;
    do count = read(file.fd, file.buffer, sizeof file.buffer);
    while (count < 0 && errno == EINTR);
    if (count <= 0) {
      if (count < 0) ioFail(dosErrorFromErrno(errno, dos_error::kReadPastEnd));
      file.atEnd = true;
      return -1;
    }
    file.bufferLength = static_cast<int>(count);
    file.bufferPos = 0;
  }
  int byte = file.buffer[file.bufferPos];
  if (byte == kDosEndOfFile) {
    file.atEnd = true;
    return -1;
  }
  return byte;
}

void takeByte(TextFile& file) { ++file.bufferPos; }

bool isLineEnd(int byte) { return byte == '\r' || byte == '\n'; }

bool isNumberGap(int byte) { return byte == ' ' || byte == '\t' || isLineEnd(byte); }

void releaseDescriptor(TextFile& file) {
  if (file.fd >= 0 && close(file.fd) != 0 && errno != EINTR) ioFail(dos_error::kReadPastEnd);
  file.fd = -1;
  file.bufferLength = 0;
  file.bufferPos = 0;
  file.atEnd = false;
}

}  // namespace

void textOpenRead(TextFile& file, const Str255& name) {
  if (ioFailed()) return;
  ioNoteFile(name);
  releaseDescriptor(file);
  std::string path = hostPath(name);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    ioFail(dosOpenError(path, errno));
    return;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    ioFail(dos_error::kAccessDenied);
    return;
  }
  file.fd = fd;
}

Str255 textReadLine(TextFile& file) {
  Str255 line;
  if (!ready(file)) return line;
  for (int byte = peekByte(file); byte >= 0 && !isLineEnd(byte); byte = peekByte(file)) {
    if (line.length() == Str255::kCapacity) break;
    line.append(static_cast<char>(byte));
    takeByte(file);
  }
  return line;
}

void textSkipLine(TextFile& file) {
  if (!ready(file)) return;
  int byte = peekByte(file);
  while (byte >= 0 && !isLineEnd(byte)) {
    takeByte(file);
    byte = peekByte(file);
  }
  if (byte < 0) return;
  takeByte(file);
  if (byte == '\r' && peekByte(file) == '\n') takeByte(file);
}

int32_t textReadInt(TextFile& file) {
  if (!ready(file)) return 0;
  int byte = peekByte(file);
  while (byte >= 0 && isNumberGap(byte)) {
    takeByte(file);
    byte = peekByte(file);
  }
  if (byte < 0) return 0;

  constexpr int64_t kLimit = int64_t{1} << 31;
  bool negative = false, valid = true;
  int digits = 0;
  int64_t magnitude = 0;
  for (int position = 0; byte >= 0 && !isNumberGap(byte); ++position) {
    if (position == 0 && (byte == '-' || byte == '+')) {
      negative = byte == '-';
    } else if (byte >= '0' && byte <= '9') {
      ++digits;
      if (magnitude <= kLimit) magnitude = magnitude * 10 + (byte - '0');
    } else {
      valid = false;
    }
    takeByte(file);
    byte = peekByte(file);
  }
  if (!valid || digits == 0 || magnitude > (negative ? kLimit : kLimit - 1)) {
    ioFail(dos_error::kInvalidNumber);
    return 0;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

void textClose(TextFile& file) {
  if (file.fd < 0) {
    if (!ioFailed()) ioFail(dos_error::kFileNotOpen);
    return;
  }
  // The descriptor goes even while a failure is kept, so that a file whose
  // reads failed does not stay open.
  releaseDescriptor(file);
}
