/*
 * Runs a libtelnet session between the wire and a sink. Wire bytes enter receive(); the library
 * parses them and calls back onEvent(), which sends text through onData() to the sink and hands
 * protocol replies to it for the wire. What send() encodes leaves through that same callback.
 */
#include "host/lines/telnet_codec.h"

#include <cstddef>

#include <libtelnet.h>

namespace {

// Each row holds an option, what this side agrees to do and what it lets the client do; -1 ends
// the table. The library keeps the pointer, not a copy, so the table must outlive every codec.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};
// The same, taking the client's offer of its terminal type.
const telnet_telopt_t kOptionsAskingType[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

void onEvent(telnet_t*, telnet_event_t* event, void* userData) {
  auto* codec = static_cast<TelnetCodec*>(userData);
  const auto* bytes = reinterpret_cast<const uint8_t*>(event->data.buffer);
  switch (event->type) {
    case TELNET_EV_DATA:
      codec->onData(bytes, static_cast<int>(event->data.size));
      break;
    case TELNET_EV_SEND:
      codec->sink().telnetSend(bytes, static_cast<int>(event->data.size));
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
      if (event->neg.telopt == TELNET_TELOPT_TTYPE) codec->onTerminalTypeOffer(event->type == TELNET_EV_WILL);
      break;
    case TELNET_EV_TTYPE:
      if (event->ttype.cmd == TELNET_TTYPE_IS) codec->onTerminalType(event->ttype.name);
      break;
    default:  // negotiations are answered by the library; the rest is ignored
      break;
  }
}

}  // namespace

TelnetCodec::TelnetCodec(Sink& sink, TerminalType terminalType)
    : sink_(sink), asksType_(terminalType == TerminalType::Ask) {
  telnet_ = telnet_init(asksType_ ? kOptionsAskingType : kOptions, onEvent, 0, this);
}

TelnetCodec::~TelnetCodec() {
  if (telnet_) telnet_free(telnet_);
}

void TelnetCodec::start() {
  if (!telnet_) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  if (asksType_) telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
}

void TelnetCodec::receive(const uint8_t* bytes, int n) {
  if (telnet_ && n > 0) telnet_recv(telnet_, reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

void TelnetCodec::send(uint8_t b) {
  if (telnet_) telnet_send(telnet_, reinterpret_cast<const char*>(&b), 1);
}

// afterCr_ lasts between calls, so a CR that ends one read still swallows the LF that opens the
// next. One byte at most goes: 0D 0A 0A delivers 0D 0A.
void TelnetCodec::onData(const uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i) {
    uint8_t b = bytes[i];
    bool dropped = afterCr_ && (b == 0x00 || b == 0x0A);
    afterCr_ = b == 0x0D;
    if (!dropped) sink_.telnetData(b);
  }
}

// WILL only says that the client can name its type, so the name is requested next; WONT counts as
// an empty type. typeAnswered_ holds the sink to one report.
void TelnetCodec::onTerminalTypeOffer(bool will) {
  if (!asksType_ || typeAnswered_) return;
  if (will) return telnet_ttype_send(telnet_);
  typeAnswered_ = true;
  sink_.telnetTerminalType({});
}

void TelnetCodec::onTerminalType(const char* name) {
  if (!asksType_ || typeAnswered_) return;
  typeAnswered_ = true;
  // Building a string_view from a null pointer is undefined, hence the empty string.
  sink_.telnetTerminalType(name ? name : "");
}
