/*
 * Turns the command line and the configuration file into a filled caller record. The file's first
 * line names the BBS type, which picks a reader from a table. The drop directory must be settled
 * before that reader runs, because the reader builds its file's path from it. A local logon asks
 * for a name instead and reads no drop file.
 */
#include "base/door_info.h"
#include "door/drop_file_text.h"
#include "door/drop_files.h"
#include "door/named_line.h"
#include "door/startup.h"
#include "door/startup_error.h"
#include "host/dos/door_log.h"
#include "host/dos/files.h"
#include "host/dos/process.h"
#include "host/options.h"
#include "host/pc/console.h"
#include "term/text_helpers.h"

namespace {
struct BbsType {
  const char* token;
  void (*reader)();
  const char* dropFile;  // for the log
};

// Tested in this order against the upper-cased first line.
const BbsType kBbsTypes[] = {
    {"GAP", readDoorSys, "DOOR.SYS"},        {"PCB", readPcboard, "PCBOARD.SYS"},
    {"SF", readSfdoors, "SFDOORS.DAT"},      {"RBBS", readDorinfo, "DORINFO1.DEF"},
    {"WC", readCallinfo, "CALLINFO.BBS"},    {"TRIBBS", readTribbs, "TRIBBS.SYS"},
    {"WWIV", readChainTxt, "CHAIN.TXT"},     {"DOOR32", readDoor32, "DOOR32.SYS"},
};

// Clears configOk before the message goes out, so that the flag is already false while
// startupError runs.
void configError(const Str255& part1, const Str255& part2, const Str255& part3) {
  doorInfo.configOk = false;
  startupError(part1, part2, part3);
}

// The first five lines: BBS type (returned), drop-file directory, BBS name,
// sysop name and locked speed. One test of all the reads and the close.
Str255 readConfigFile(const Str255& fileName) {
  TextFile file;
  textOpenRead(file, fileName);
  // Tested apart from the reads, so that a file that cannot be opened gets its own message.
  if (ioResult() != 0) configError("\xFE ERROR: Unable to open file '", fileName, "'!");
  Str255 bbsType = readTextLine(file);
  doorInfo.dropPath = readTextLine(file);
  doorInfo.bbsName = readTextLine(file);
  doorInfo.sysopName = readTextLine(file);
  doorInfo.lockedBaud = readNumberLine(file);
  textClose(file);
  if (ioResult() != 0) configError("\xFE Error in configuration file '", fileName, "'!");
  return bbsType;
}

// Asks again until the name is not empty. It leaves baudRate alone, whose default of 0 means a
// local call.
void localLogon() {
  conWrite("\xFE Local Logon\r\n");
  do {
    conWrite("\xFE Please enter your name: ");
    doorInfo.userName = conReadLine();
  } while (doorInfo.userName.empty());
}

// The whole token must match, so a stray blank in the file's first line makes the type invalid.
// dropFileRead is set only after the reader has returned.
void readDropFile(const Str255& bbsType) {
  Str255 token = upperCase(bbsType);
  for (const BbsType& type : kBbsTypes) {
    if (token == type.token) {
      type.reader();
      dropFileRead = doorInfo.dropPath + type.dropFile;
      return;
    }
  }
  configError("\xFE Error in configuration--invalid BBS type '", token, "'!");
}
}  // namespace

Str255 dropFileRead;

void readConfig() {
  if (paramCount() < 1) startupError("\xFE ERROR: Config file name not specified on command line!");
  doorInfo.configOk = true;
  Str255 bbsType = readConfigFile(paramStr(1));
  if (paramCount() >= 2 && upperCase(paramStr(2)) == "/L") {
    localLogon();
    return;
  }
  // A directory from the host options replaces the one in the configuration file. Either gets its
  // separator only when it lacks one: "C:\GAP" becomes "C:\GAP\", and an empty path from the file
  // becomes "\".
  if (!hostOptions.dropDir.empty()) {
    // A host path, whose separator is "/" in messages and the log as well.
    doorInfo.dropPath = Str255(hostOptions.dropDir);
    if (doorInfo.dropPath.last() != '/') doorInfo.dropPath.append('/');
  } else if (doorInfo.dropPath.last() != '\\') {
    doorInfo.dropPath.append('\\');
  }
  readDropFile(bbsType);
  if (Str255 note = takeNamedLine(); !note.empty()) {
    conWrite(note);
    conWrite("\r\n");
    // The log gets the note without its first two characters; the screen messages here open with
    // "\xFE" and a blank.
    logNotice(note.substr(2));
  }
  if (doorInfo.lockedBaud != 0) {
    conWrite("\xFE Serial port locked at: ");
    conWrite(signedDecimal(doorInfo.lockedBaud));
    conWrite("\r\n");
  }
}
