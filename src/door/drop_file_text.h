#pragma once
// What the drop-file readers share: the names and messages of a file, and
// the three ways a line of a text drop file (or of the configuration file)
// is read. Every read is followed by a skip to the start of the next line;
// once a read has failed, the later ones do nothing and the failure is
// tested once, after the close.

#include <cstdint>

#include "base/str255.h"
#include "host/dos/files.h"

struct DropFileNames {
  const char* testedName;  // appended to dropPath for fileExists
  const char* openedName;  // appended to dropPath for the open
  const char* shownName;   // in the messages, after upperCase(dropPath)
  const char* readPrefix;  // the read message up to the path
  const char* readSuffix;  // the read message after shownName
};

// dropPath followed by name; empty (so that no file is found) when the
// two do not fit in one text.
Str255 dropFilePath(const char* name);

[[noreturn]] void dropFileNotFound(const DropFileNames& names);
[[noreturn]] void dropFileOpenFailed(const DropFileNames& names);
[[noreturn]] void dropFileReadFailed(const DropFileNames& names);

// The existence test and the open, each ending the program with its message.
void openDropFile(TextFile& file, const DropFileNames& names);
// The close, and the read message if any read or the close failed.
void closeDropFile(TextFile& file, const DropFileNames& names);

Str255 readTextLine(TextFile& file);
// A number that may carry a decimal fraction gives its whole part.
int32_t readNumberLine(TextFile& file);
// The number from the line's fourth character on ("COM2" gives 2, "COM10:"
// 10); 0 when no digit is there.
int16_t readPortLine(TextFile& file);
void skipLines(TextFile& file, int count);
