/*
 * Asks terminfo at run time for the key sequences of the terminal in use and registers each with
 * its scan code; any failure only leaves the decoder with fewer sequences.
 */
#include "host/console/key_terminfo.h"

#include <curses.h>
#include <dlfcn.h>
#include <term.h>

namespace {

struct KeyCapability {
  const char* name;
  uint8_t scanCode;
};

constexpr KeyCapability kKeys[] = {
    {"kf1", 59},   {"kf2", 60},   {"kf3", 61},  {"kf4", 62},   {"kf5", 63},
    {"kf6", 64},   {"kf7", 65},   {"kf8", 66},  {"kf9", 67},   {"kf10", 68},
    {"khome", 71}, {"kcuu1", 72}, {"kpp", 73},  {"kcub1", 75}, {"kcuf1", 77},
    {"kend", 79},  {"kcud1", 80}, {"knp", 81},  {"kich1", 82}, {"kdch1", 83},
};

// The terminfo library is loaded only for a console that is a terminal: a
// door without one (most doors of a busy BBS) never maps it.
struct Terminfo {
  decltype(&setupterm) setup = nullptr;
  decltype(&tigetstr) getString = nullptr;
};

Terminfo loadTerminfo() {
  // The handle stays open, since the returned function pointers point into the library.
  void* library = dlopen(PARROTONE_TERMINFO_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return {};
  return {reinterpret_cast<decltype(&setupterm)>(dlsym(library, "setupterm")),
          reinterpret_cast<decltype(&tigetstr)>(dlsym(library, "tigetstr"))};
}

}  // namespace

void addTerminfoSequences(KeyDecoder& decoder, int terminalFd) {
  // Loaded on the first call only; a failed load is kept too and not retried.
  static const Terminfo terminfo = loadTerminfo();
  if (terminfo.setup == nullptr || terminfo.getString == nullptr) return;
  int status = 0;
  // Given a null status pointer, setupterm would print its error and exit the process.
  if (terminfo.setup(nullptr, terminalFd, &status) != OK) return;
  for (const KeyCapability& key : kKeys) {
    const char* bytes = terminfo.getString(const_cast<char*>(key.name));
    // tigetstr returns null for a key the entry lacks and -1 for a name that is no string
    // capability.
    if (bytes != nullptr && bytes != reinterpret_cast<char*>(-1)) decoder.addSequence(bytes, key.scanCode);
  }
}
