#pragma once
// The character set a caller's terminal expects, from the terminal type it
// names (telnet's TERMINAL-TYPE, RLogin's terminal type, SSH's TERM).

#include <string>
#include <string_view>

#include "host/lines/line_settings.h"

struct CharsetChoice {
  CallerCharset charset = CallerCharset::Cp437;
  std::string reason;  // for the log: why this character set
};

// BBS terminals (ansi, syncterm, ...) take CP437 and the Unix terminals
// (xterm, linux, screen, ...) UTF-8; an empty or unknown type takes CP437,
// which BBS terminals expect. The type's case does not matter.
CharsetChoice charsetForTerminalType(std::string_view terminalType);

// The choice when the caller's terminal named no type in time.
CharsetChoice charsetWithoutTerminalType();

// The character set of a caller whose terminal named terminalType, under
// the sysop's setting: Auto takes the type's, cp437 and utf8 win.
CharsetChoice charsetForCaller(CallerCharset setting, std::string_view terminalType);
