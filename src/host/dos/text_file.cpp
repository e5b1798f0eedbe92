#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// Makes the buffer hold the byte `ahead` places after the current one,
// reading more of the file behind what it holds; false when the file has no
// such byte or the buffer has no room for it.
bool fillAhead(TextFile& file, int ahead) {
  while (file.bufferPos + ahead >= file.bufferLength) {
    if (file.atEnd || ahead >= static_cast<int>(sizeof file.buffer)) return false;
    const int kept = file.bufferLength - file.bufferPos;
    std::memmove(file.buffer, file.buffer + file.bufferPos, kept);
    file.bufferPos = 0;
    file.bufferLength = kept;
    ssize_t count;
    do count = read(file.fd, file.buffer + kept, sizeof file.buffer - kept);
    while (count < 0 && errno == EINTR);
    if (count <= 0) {
      if (count < 0) ioFail(dosErrorFromErrno(errno, dos_error::kReadPastEnd));
      file.atEnd = true;
      return false;
    }
    file.bufferLength += static_cast<int>(count);
  }
  return true;
}

// The byte `ahead` places after the current one without taking it, or -1
// where the file ends (at its end or at a DOS end-of-file mark).
int peekAhead(TextFile& file, int ahead) {
  if (!fillAhead(file, ahead)) return -1;
  int byte = file.buffer[file.bufferPos + ahead];
  return byte == kDosEndOfFile ? -1 : byte;
}

int peekByte(TextFile& file) { return peekAhead(file, 0); }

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

// After a CR: the CRs that follow it and the LF after them, when there is
// one, belong to the same line end ("\r\n", and "\r\r\n" as some BBSes
// write it). A CR that no LF follows is a line end of its own.
void takeCarriageReturnsBeforeLineFeed(TextFile& file) {
  int ahead = 0;
  while (peekAhead(file, ahead) == '\r') ++ahead;
  if (peekAhead(file, ahead) != '\n') return;
  for (int i = 0; i <= ahead; ++i) takeByte(file);
}

// A number as the text file's number reading takes it: an optional sign,
// digits, and, where a fraction is allowed, one decimal point with digits
// after it. The whole part is kept; out of 32 bits or other text fails.
int32_t readNumberToken(TextFile& file, bool fractionAllowed) {
  if (!ready(file)) return 0;
  int byte = peekByte(file);
  while (byte >= 0 && isNumberGap(byte)) {
    takeByte(file);
    byte = peekByte(file);
  }
  if (byte < 0) return 0;

  constexpr int64_t kLimit = int64_t{1} << 31;
  bool negative = false, valid = true, inFraction = false;
  int digits = 0, fractionDigits = 0;
  int64_t magnitude = 0;
  for (int position = 0; byte >= 0 && !isNumberGap(byte); ++position) {
    if (position == 0 && (byte == '-' || byte == '+')) {
      negative = byte == '-';
    } else if (byte >= '0' && byte <= '9' && inFraction) {
      ++fractionDigits;
    } else if (byte >= '0' && byte <= '9') {
      ++digits;
      if (magnitude <= kLimit) magnitude = magnitude * 10 + (byte - '0');
    } else if (byte == '.' && fractionAllowed && !inFraction && digits > 0) {
      inFraction = true;
    } else {
      valid = false;
    }
    takeByte(file);
    byte = peekByte(file);
  }
  if (inFraction && fractionDigits == 0) valid = false;
  if (!valid || digits == 0 || magnitude > (negative ? kLimit : kLimit - 1)) {
    ioFail(dos_error::kInvalidNumber);
    return 0;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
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
  if (byte == '\r') takeCarriageReturnsBeforeLineFeed(file);
}

int32_t textReadInt(TextFile& file) { return readNumberToken(file, false); }

int32_t textReadWholePart(TextFile& file) { return readNumberToken(file, true); }

void textClose(TextFile& file) {
  if (file.fd < 0) {
    if (!ioFailed()) ioFail(dos_error::kFileNotOpen);
    return;
  }
  // The descriptor goes even while a failure is kept, so that a file whose
  // reads failed does not stay open.
  releaseDescriptor(file);
}
