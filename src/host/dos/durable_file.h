#pragma once
// Small files that survive a crash whole: each is replaced by writing a
// temporary file beside it, syncing it and renaming it over the old one, so
// that a reader sees the old bytes or the new ones and never a mix. Those
// who change such a file hold a lock file beside it while they read and
// write it back.

#include <string>

#include "base/str255.h"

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
// writeFileWhole (files.h), with what went wrong as text.
std::string replaceWholeFile(const std::string& path, const std::string& bytes);
// Syncs the directory that holds path, so that a rename or removal in it
// lasts.
std::string syncDirectoryOf(const std::string& path);

// For the door: appends line to the file name (a DOS name) under the lock
// file lockName, replacing the file whole. A failure is kept as a DOS error
// number (files.h).
void appendLineDurably(const Str255& name, const Str255& lockName, const std::string& line);
