#pragma once
// Names that try to act: every code of the colour-code language, a lone or
// cut-off grave accent, control bytes, CP437 bytes above 0x7F and a name of
// 255 characters. Each says what it shows and in which colour its last
// character stands, so that the score table, the status bar and chat can
// check that only colour codes act.

#include <string>
#include <vector>

struct HostileName {
  std::string what;
  std::string name;   // as the drop file holds it
  std::string shown;  // the characters it shows, in full
  int foreground;     // set by the name's last colour code; -1: none
  int background;     // likewise
  std::string shownCut = {};  // what its first 25 characters show, when that differs
  const std::string& shownIn25() const { return shownCut.empty() ? shown : shownCut; }
};

const std::vector<HostileName>& hostileNames();
