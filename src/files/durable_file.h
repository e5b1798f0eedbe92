#pragma once
// Small files that survive a crash whole: each is replaced by writing a
// temporary file beside it, syncing it and renaming it over the old one, so
// that a reader sees the old bytes or the new ones and never a mix. Those
// who change such a file hold a lock file beside it while they read and
// write it back.

#include <sys/stat.h>

#include <string>

// An exclusive lock held on a lock file until it is released.
struct LockFileHold {
  int fd = -1;
};

// Host paths. Each returns empty when done, else what went wrong.
std::string takeLockFile(const std::string& path, LockFileHold& hold);
void releaseLockFile(LockFileHold& hold);
// The whole file into bytes; a missing file reads as empty when
// missingIsEmpty, else is an error.
std::string readWholeFile(const std::string& path, std::string& bytes, bool missingIsEmpty);
// Makes bytes the whole of the file at path, whole or not at all (an
// existing file keeps its mode and owner; a symbolic link stays and its
// target is replaced). Returns 0, or the errno of the failure, which leaves
// the file as it was.
int writeFileWhole(const std::string& path, const std::string& bytes);
// writeFileWhole, with what went wrong as text.
std::string replaceWholeFile(const std::string& path, const std::string& bytes);
// Syncs the directory that holds path, so that a rename or removal in it
// lasts.
std::string syncDirectoryOf(const std::string& path);

// The parts of a replacement, for writers that build their own.
// Creates path, which must not exist (nor be a link), for reading and
// writing, close-on-exec; -1 with errno on failure.
int createNewFile(const std::string& path, mode_t mode);
// Where the file lives: a symbolic link's target, so that the link stays;
// empty with errno set when it cannot be resolved.
std::string realLocation(const std::string& path);
// Gives the open file fd the mode of old, its owner where the process may
// set it and its group likewise.
bool keepModeAndOwner(int fd, const struct stat& old);
