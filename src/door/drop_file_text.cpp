/*
 * Opens, reads and closes drop files for the format readers, and words their errors. A reader
 * opens the file, takes it line by line and closes it; read errors are tested only at the close,
 * so leaving that out would let them pass unreported.
 */
#include "door/drop_file_text.h"

#include "base/door_info.h"
#include "door/startup.h"
#include "door/startup_error.h"

// Gives an empty path when the whole does not fit, since Str255 would cut it silently: 250 + 12
// characters make 262, over 255.
Str255 dropFilePath(const char* name) {
  Str255 suffix(name);
  if (doorInfo.dropPath.length() + suffix.length() > Str255::kCapacity) return Str255();
  return doorInfo.dropPath + suffix;
}

void dropFileNotFound(const DropFileNames& names) {
  fileNotFoundError(doorInfo.dropPath + Str255(names.shownName), "\xFE ERROR: ", upperCase(doorInfo.dropPath),
                    Str255(names.shownName) + " not found!");
}

void dropFileOpenFailed(const DropFileNames& names) {
  startupError("\xFE ERROR opening file:  ", upperCase(doorInfo.dropPath),
               Str255(names.shownName) + "!");
}

void dropFileReadFailed(const DropFileNames& names) {
  startupError(names.readPrefix, upperCase(doorInfo.dropPath),
               Str255(names.shownName) + names.readSuffix);
}

// Tests for the file first, so that a missing one and one that will not open get different
// messages.
void openDropFile(TextFile& file, const DropFileNames& names) {
  if (!fileExists(dropFilePath(names.testedName))) dropFileNotFound(names);
  textOpenRead(file, dropFilePath(names.openedName));
  if (ioResult() != 0) dropFileOpenFailed(names);
}

void closeDropFile(TextFile& file, const DropFileNames& names) {
  textClose(file);
  if (ioResult() != 0) dropFileReadFailed(names);
}

Str255 readTextLine(TextFile& file) {
  Str255 line = textReadLine(file);
  textSkipLine(file);
  return line;
}

int32_t readNumberLine(TextFile& file) {
  int32_t number = textReadWholePart(file);
  textSkipLine(file);
  return number;
}

int16_t readPortLine(TextFile& file) {
  constexpr int kLargestPort = 9999;
  const Str255 line = readTextLine(file);
  int port = 0;
  // Starts at the fourth character: "COM2:" gives 2, and a shorter line gives 0. The loop stops
  // once port passes 9999, so "COM12345" reaches 12345 and is returned as 9999.
  for (int i = 3; i < line.length() && line[i] >= '0' && line[i] <= '9' && port <= kLargestPort; ++i)
    port = port * 10 + (line[i] - '0');
  return static_cast<int16_t>(port > kLargestPort ? kLargestPort : port);
}

void skipLines(TextFile& file, int count) {
  for (int i = 0; i < count; ++i) textSkipLine(file);
}
