#pragma once
// The opening of an RLogin connection: a NUL, then the client's user name,
// the server's user name and "terminal-type/speed", each ended by a NUL.

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kRloginHandshakeMax = 1024;

struct RloginHandshake {
  enum class Status { Incomplete, Complete, Malformed };
  Status status = Status::Incomplete;
  size_t length = 0;  // Complete: the bytes the handshake takes
  std::string why;    // Malformed: for the log
  std::string clientUser, serverUser;
  std::string terminalType;  // before the '/'
};

// Reads the handshake at the start of bytes (what has arrived so far).
// Malformed when it does not open with a NUL or runs past
// kRloginHandshakeMax bytes without its last NUL.
RloginHandshake parseRloginHandshake(std::string_view bytes);

// The user name that names the caller: the server's, or the client's when
// that is empty.
const std::string& callerField(const RloginHandshake& handshake);

// The calling BBS's tag and the caller's name from such a field:
// "[HPB]Rita" is the tag "HPB" and the name "Rita"; a name without a tag
// has an empty one. False when the field opens a tag that is empty, not
// closed or holds more than printable ASCII without blanks.
bool splitTaggedName(const std::string& field, std::string& tag, std::string& name);
