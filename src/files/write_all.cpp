/*
 * Repeats write from the first unwritten byte until the buffer is used up.
 */
#include "files/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

bool writeAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t count = write(fd, bytes + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    // A count of zero sets no errno, and retrying it could loop forever.
    if (count == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(count);
  }
  return true;
}
