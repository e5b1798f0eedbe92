// Any bytes as the opening of an RLogin connection: the handshake is read
// within its bounds, its fields hold no NUL, and a name that passes the
// host's rules is short and printable. The same bytes through the
// window-size filter come out no longer than they went in.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gamehost/caller_name.h"
#include "gamehost/rlogin_handshake.h"
#include "host/lines/rlogin_window_filter.h"

namespace {

void checkHandshake(std::string_view bytes) {
  const RloginHandshake h = parseRloginHandshake(bytes);
  if (h.status != RloginHandshake::Status::Complete) return;
  if (h.length > bytes.size() || h.length > kRloginHandshakeMax || bytes[h.length - 1] != '\0') std::abort();
  for (const std::string* field : {&h.clientUser, &h.serverUser, &h.terminalType})
    if (field->find('\0') != std::string::npos) std::abort();
  std::string tag, name;
  if (!splitTaggedName(callerField(h), tag, name)) return;
  const std::string checked = checkedCallerName(name);
  if (checked.size() > kCallerNameMax) std::abort();
  for (unsigned char c : checked)
    if (c < 0x20 || c == 0x7F) std::abort();
}

void checkFilter(const uint8_t* data, size_t size) {
  RloginWindowFilter filter;
  size_t out = 0;
  for (size_t i = 0; i < size; ++i) {
    uint8_t bytes[RloginWindowFilter::kMaxOutput];
    const int n = filter.feed(data[i], bytes);
    if (n < 0 || n > RloginWindowFilter::kMaxOutput) std::abort();
    out += static_cast<size_t>(n);
    if (out > i + 1) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkHandshake(std::string_view(reinterpret_cast<const char*>(data), size));
  checkFilter(data, size);
  return 0;
}
