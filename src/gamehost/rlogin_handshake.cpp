/*
 * Parses an RLogin handshake from the bytes gathered so far and splits a user field into BBS tag
 * and name. The parser keeps nothing between calls, so it can be run again on the longer prefix as
 * more arrives; short of a whole handshake it returns the default status, or Malformed.
 */
#include "gamehost/rlogin_handshake.h"

namespace {

constexpr size_t kFields = 3;
constexpr size_t kTagMax = 30;

bool tagCharacter(unsigned char c) { return c > 0x20 && c < 0x7F && c != '[' && c != ']'; }

}  // namespace

RloginHandshake parseRloginHandshake(std::string_view bytes) {
  RloginHandshake handshake;
  if (bytes.empty()) return handshake;
  if (bytes[0] != '\0') {
    handshake.status = RloginHandshake::Status::Malformed;
    handshake.why = "does not open with a NUL";
    return handshake;
  }
  std::string fields[kFields];
  size_t at = 1;
  for (std::string& field : fields) {
    const size_t end = bytes.find('\0', at);
    // A NUL at or past the limit counts as none.
    if (end == std::string_view::npos || end >= kRloginHandshakeMax) {
      if (bytes.size() >= kRloginHandshakeMax) {
        handshake.status = RloginHandshake::Status::Malformed;
        handshake.why = "over " + std::to_string(kRloginHandshakeMax) + " bytes without its NULs";
      }
      return handshake;
    }
    field = std::string(bytes.substr(at, end - at));
    at = end + 1;
  }
  handshake.status = RloginHandshake::Status::Complete;
  // NUL joe NUL sue NUL ansi/9600 NUL gives a length of 19 and the terminal type ansi.
  handshake.length = at;
  handshake.clientUser = std::move(fields[0]);
  handshake.serverUser = std::move(fields[1]);
  handshake.terminalType = fields[2].substr(0, fields[2].find('/'));
  return handshake;
}

const std::string& callerField(const RloginHandshake& handshake) {
  return handshake.serverUser.empty() ? handshake.clientUser : handshake.serverUser;
}

bool splitTaggedName(const std::string& field, std::string& tag, std::string& name) {
  tag.clear();
  name = field;
  if (field.empty() || field[0] != '[') return true;
  const size_t close = field.find(']');
  // The tag has close - 1 characters: [bbs]joe closes at 4 and gives bbs and joe, while [] closes
  // at 1 and is refused.
  if (close == std::string::npos || close == 1 || close - 1 > kTagMax) return false;
  for (size_t i = 1; i < close; ++i)
    if (!tagCharacter(static_cast<unsigned char>(field[i]))) return false;
  tag = field.substr(1, close - 1);
  name = field.substr(close + 1);
  return true;
}
