#pragma once
// An RLogin caller, in the call's own process: the handshake read within
// its time and size, the BBS's secret checked, the caller's name put
// through the host's rules and the handshake answered.

#include <string>

#include "gamehost/rlogin_keys.h"

struct RloginCaller {
  enum class End { Named, Refused, HungUp };
  End end = End::HungUp;
  std::string why;           // Refused, HungUp: for the log
  std::string tag;           // the calling BBS's, or empty
  std::string name;          // Named: CP437, checked
  std::string terminalType;  // as the handshake names it
};

// The whole handshake must come within kRloginHandshakeMs, its first byte
// within silenceMs. keys may be null: no secrets asked. Reads no byte past
// the handshake, so what the client sends next is left for the door.
RloginCaller takeRloginCaller(int socket, const RloginKeys* keys, int silenceMs);

constexpr int kRloginHandshakeMs = 10000;
