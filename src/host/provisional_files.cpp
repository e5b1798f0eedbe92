// PROVISIONAL: stands in until files, the environment and program runs land.
#include "host/files.h"
#include "host/process.h"

int ioResult() { return 0; }
void ioCheck() {}
std::string hostPath(const Str255& name) { return name.str(); }
void textOpenRead(TextFile&, const Str255&) {}
Str255 textReadLine(TextFile&) { return {}; }
void textSkipLine(TextFile&) {}
int32_t textReadInt(TextFile&) { return 0; }
void textClose(TextFile&) {}
void recordOpen(RecordFile&, const Str255&, uint16_t) {}
void recordCreate(RecordFile&, const Str255&, uint16_t) {}
void recordLock(RecordFile&) {}
void recordSeek(RecordFile&, int32_t) {}
void recordRead(RecordFile&, void*) {}
void recordWrite(RecordFile&, const void*) {}
int32_t recordCount(RecordFile&) { return 0; }
void recordClose(RecordFile&) {}
bool canOpenReadWrite(const Str255&) { return false; }
bool directoryEntryExists(const Str255&) { return false; }
Str255 currentDirectory() { return {}; }
void changeDirectory(const Str255&) {}
Str255 getEnv(const char*) { return {}; }
int runProgram(const Str255&, const Str255&) { return 2; }
