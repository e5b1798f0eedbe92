#pragma once
// The game host's greeting: asks a telnet caller for the name to play under.

#include <string>

#include "host/lines/line_settings.h"

constexpr int kCallerNameMax = 30;

struct GreetingSettings {
  int node = 1;
  int nodes = 1;
  CallerCharset charset = CallerCharset::Cp437;
  int timeoutMs = 60000;  // for the whole name
  int silenceMs = 30000;  // for the caller's first byte
  bool telnet = true;     // false: the bytes cross as they are (a web caller)
};

struct CallerAnswer {
  enum class End { Named, HungUp, Silent, NoNameInTime };
  End end = End::HungUp;
  std::string name;  // for Named
};

// Offers telnet (when on), asks for a name and reads it with echo: letters (CP437's
// accented letters too), digits, blanks and simple punctuation, up to
// kCallerNameMax characters; an empty name is asked for again. Gives the
// name in CP437 with outer blanks removed, or why there is none: the caller
// hung up, sent no byte at all within silenceMs (not even a telnet answer),
// or gave no name within timeoutMs. Reads no byte past the end of the name,
// so whatever the caller types next is left for the door.
CallerAnswer askCallerName(int socket, const GreetingSettings& settings);

// A name the caller's client gave whole (not typed at the prompt), in
// CP437: with its outer blanks removed, the same name when the prompt would
// have taken it as typed (1 to kCallerNameMax name characters), else empty.
std::string acceptedCallerName(const std::string& cp437);

// Writes text to the caller as it stands (ASCII); errors are ignored, the
// caller may already be gone.
void sendToCaller(int socket, const std::string& text);
