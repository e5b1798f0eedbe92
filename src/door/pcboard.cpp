/*
 * Fills doorInfo from two binary files: a 128-byte record describing the call and a 400-byte
 * record describing the user. The first record must be read before the second, because it holds
 * the number of the user's record. Both land in file-level buffers, which assignFields decodes by
 * byte offset once every read has succeeded.
 */
#include <cstdint>

#include "base/door_info.h"
#include "door/drop_file_text.h"
#include "door/drop_files.h"
#include "door/startup.h"
#include "door/whole_number.h"
#include "host/dos/files.h"

namespace {
const DropFileNames kPcboard = {"pcboard.sys", "pcboard.sys", "PCBOARD.SYS",
                                "\xFE ERROR reading from file: ", "!"};
const DropFileNames kUsers = {"USERS", "users", "USERS", "\xFE ERROR reading from file: ", "!"};

constexpr uint16_t kPcboardRecordSize = 128;
constexpr uint16_t kUsersRecordSize = 400;

uint8_t pcboardRecord[kPcboardRecordSize];
uint8_t usersRecord[kUsersRecordSize];

// Fields have a fixed width and no terminator, so the full width is copied and the padding trimmed
// afterwards.
Str255 fieldText(const uint8_t* record, int offset, int width) {
  Str255 text;
  for (int i = 0; i < width; ++i) text.append(static_cast<char>(record[offset + i]));
  trimBlanks(text);
  return text;
}

// The low byte comes first: 0x2C, 0x01 gives 300. Values from 0x8000 up come out negative.
int16_t fieldInt16(const uint8_t* record, int offset) {
  return static_cast<int16_t>(record[offset] | (record[offset + 1] << 8));
}

void readPcboardRecord() {
  RecordFile file;
  recordOpen(file, dropFilePath(kPcboard.openedName), kPcboardRecordSize);
  if (ioResult() != 0) dropFileOpenFailed(kPcboard);
  recordRead(file, pcboardRecord);
  recordClose(file);
  // One test after the close covers both the read and the close.
  if (ioResult() != 0) dropFileReadFailed(kPcboard);
}

void readUsersRecord(int16_t recordNumber) {
  RecordFile file;
  recordOpen(file, dropFilePath(kUsers.openedName), kUsersRecordSize);
  if (ioResult() != 0) dropFileOpenFailed(kUsers);
  recordSeek(file, recordNumber - 1);  // counted from 1: record 0 fails the seek
  recordRead(file, usersRecord);
  recordClose(file);
  if (ioResult() != 0) dropFileReadFailed(kUsers);
}

// No field is assigned until both records are in.
void assignFields() {
  // The port is a single ASCII digit, so '2' gives 2, while the node below is a raw byte from 0 to
  // 255.
  doorInfo.comPort = static_cast<int16_t>(pcboardRecord[125] - '0');
  doorInfo.errorCorrecting = pcboardRecord[10] == '1';
  doorInfo.node = pcboardRecord[111];
  doorInfo.baudRate = wholeNumber(fieldText(pcboardRecord, 18, 5));
  doorInfo.userName = fieldText(pcboardRecord, 84, 25);
  doorInfo.alias = doorInfo.userName;
  doorInfo.location = fieldText(usersRecord, 25, 24);
  doorInfo.ansi = pcboardRecord[11] == 'Y';
  doorInfo.securityLevel = usersRecord[107];
  doorInfo.minutesAllowed = fieldInt16(pcboardRecord, 109);
  doorInfo.phone = fieldText(usersRecord, 61, 13);
}
}  // namespace

// In "  AB " start stops at 2 and end at 4, leaving two characters. The second loop stops at
// start, so a text of blanks alone becomes empty.
void trimBlanks(Str255& text) {
  int start = 0;
  while (start < text.length() && text[start] == ' ') ++start;
  int end = text.length();
  while (end > start && text[end - 1] == ' ') --end;
  text = text.substr(start, end - start);
}

void readPcboard() {
  if (!fileExists(dropFilePath(kPcboard.testedName))) dropFileNotFound(kPcboard);
  if (!fileExists(dropFilePath(kUsers.testedName))) dropFileNotFound(kUsers);
  readPcboardRecord();
  readUsersRecord(fieldInt16(pcboardRecord, 23));
  assignFields();
}
