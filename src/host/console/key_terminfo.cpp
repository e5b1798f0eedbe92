/*
 * Looks up a fixed table of key capabilities in the terminal's terminfo entry and registers each
 * byte string it finds with the decoder under its PC scan code.
 */
#include "host/console/key_terminfo.h"

#include <curses.h>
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

}  // namespace

void addTerminfoSequences(KeyDecoder& decoder, int terminalFd) {
  int status = 0;
  // With a status pointer given, setupterm returns an error instead of ending the program.
  if (setupterm(nullptr, terminalFd, &status) != OK) return;
  for (const KeyCapability& key : kKeys) {
    const char* bytes = tigetstr(const_cast<char*>(key.name));
    // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
    if (bytes != nullptr && bytes != reinterpret_cast<char*>(-1)) decoder.addSequence(bytes, key.scanCode);
  }
}
