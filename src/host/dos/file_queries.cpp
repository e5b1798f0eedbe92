/*
 * Answers two questions about a DOS name without keeping a failure: whether it can be opened for
 * update now, and whether the current directory lists it.
 */
#include <dirent.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"

bool canOpenReadWrite(const Str255& name) {
  int error = 0;
  int fd = openExistingReadWrite(hostPath(name), error);
  if (fd < 0) return false;
  // A file that another holder keeps locked counts as absent too.
  bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return !locked;
}

bool directoryEntryExists(const Str255& name) {
  std::string_view wanted = name.view();
  // Only the current directory is read, so a name with a path or drive part cannot match.
  if (wanted.empty() || wanted.find_first_of("\\/:") != std::string_view::npos ||
      wanted.find('\0') != std::string_view::npos)
    return false;
  DIR* listing = opendir(".");
  if (listing == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(listing)) {
    std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == "..") continue;
    if (sameNameIgnoringCase(entryName, wanted)) {
      found = true;
      break;
    }
  }
  closedir(listing);
  return found;
}
