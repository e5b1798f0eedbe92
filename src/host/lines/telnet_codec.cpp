#include "host/lines/telnet_codec.h"

#include <cstddef>

#include <libtelnet.h>

namespace {

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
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
    default:  // negotiations are answered by the library; the rest is ignored
      break;
  }
}

}  // namespace

TelnetCodec::TelnetCodec(Sink& sink) : sink_(sink) { telnet_ = telnet_init(kOptions, onEvent, 0, this); }

TelnetCodec::~TelnetCodec() {
  if (telnet_) telnet_free(telnet_);
}

void TelnetCodec::start() {
  if (!telnet_) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
}

void TelnetCodec::receive(const uint8_t* bytes, int n) {
  if (telnet_ && n > 0) telnet_recv(telnet_, reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

void TelnetCodec::send(uint8_t b) {
  if (telnet_) telnet_send(telnet_, reinterpret_cast<const char*>(&b), 1);
}

void TelnetCodec::onData(const uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i) {
    uint8_t b = bytes[i];
    bool dropped = afterCr_ && (b == 0x00 || b == 0x0A);
    afterCr_ = b == 0x0D;
    if (!dropped) sink_.telnetData(b);
  }
}
