/*
 * Plays a caller at an 80x25 terminal, over telnet or on a pty handed to it. connect() or attach()
 * comes first; then pump() reads what has arrived. Telnet input passes through telnet_recv(),
 * which calls back through onTelnetEvent() into onTelnetData() and so reaches the screen; pty
 * input goes there directly. Keys and the screen's own answers take the opposite path through
 * telnet_send() to onTelnetSend(), or straight to it when attached.
 */
#include "e2e/telnet_caller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include <libtelnet.h>

#include "base/cp437_glyphs.h"

namespace {

constexpr int kRows = 25, kColumns = 80;

void onTelnetEvent(telnet_t*, telnet_event_t* event, void* user) {
  auto* caller = static_cast<TelnetCaller*>(user);
  if (event->type == TELNET_EV_DATA) caller->onTelnetData(event->data.buffer, event->data.size);
  if (event->type == TELNET_EV_SEND) caller->onTelnetSend(event->data.buffer, event->data.size);
  if (event->type == TELNET_EV_TTYPE && event->ttype.cmd == TELNET_TTYPE_SEND) caller->onTerminalTypeAsked();
}

// The next code point of UTF-8 text at i, moving i past it.
uint32_t nextCodePoint(const std::string& text, size_t& i) {
  uint8_t lead = static_cast<uint8_t>(text[i++]);
  // Handles sequences of up to three bytes. E2 96 A0 gives 2 from the lead, then 2 << 6 | 16h =
  // 96h, then 96h << 6 | 20h = 25A0h, the black square.
  int more = lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  uint32_t c = more == 2 ? lead & 0x0F : more == 1 ? lead & 0x1F : lead;
  for (; more > 0 && i < text.size(); --more) c = c << 6 | (static_cast<uint8_t>(text[i++]) & 0x3F);
  return c;
}

}  // namespace

TelnetCaller::TelnetCaller(std::string terminalType) : terminalType_(std::move(terminalType)), screen_(kRows, kColumns) {
  // The tables are static because libtelnet keeps the pointer it is given; -1 ends each one. An
  // option that is not listed is refused.
  static const telnet_telopt_t kNoOptions[] = {{-1, 0, 0}};
  static const telnet_telopt_t kTerminalType[] = {{TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT}, {-1, 0, 0}};
  telnet_ = telnet_init(terminalType_.empty() ? kNoOptions : kTerminalType, onTelnetEvent, 0, this);
  screen_.homeOnClear();
  screen_.onAnswer([this](const char* bytes, size_t n) {
    // A pty gets the bytes as they are; telnet_send() would double every FFh byte, as telnet
    // requires.
    if (attached_) return onTelnetSend(bytes, n);
    telnet_send(telnet_, bytes, n);
  });
}

TelnetCaller::~TelnetCaller() {
  if (socket_ >= 0) close(socket_);
  telnet_free(telnet_);
}

bool TelnetCaller::connect(int port) {
  socket_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return socket_ >= 0 && ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

void TelnetCaller::attach(int fd, bool utf8) {
  socket_ = fd;
  attached_ = true;
  utf8_ = utf8;
}

bool TelnetCaller::pump(int waitMs) {
  if (closed_ || socket_ < 0) return false;
  pollfd p{socket_, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return true;
  char buffer[4096];
  ssize_t n = read(socket_, buffer, sizeof buffer);  // a pty master ends in EIO
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  if (attached_)
    onTelnetData(buffer, static_cast<size_t>(n));
  else
    telnet_recv(telnet_, buffer, static_cast<size_t>(n));
  return true;
}

void TelnetCaller::type(const std::string& keys) {
  if (attached_) return onTelnetSend(keys.data(), keys.size());
  telnet_send(telnet_, keys.data(), keys.size());
}

// A CP437 terminal shows each byte as its glyph; a UTF-8 one takes the bytes
// as they come.
void TelnetCaller::onTelnetData(const char* bytes, size_t n) {
  received_.append(bytes, n);
  // One byte per step lets the watcher see every state of the screen, even those that a later byte
  // of the same read overwrites.
  for (size_t i = 0; i < n; ++i) {
    if (utf8_) {
      screen_.feed(bytes + i, 1);
      if (watcher) watcher();
      continue;
    }
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    char glyph[4];
    int length = b < 0x80 ? (glyph[0] = static_cast<char>(b), 1) : cp437ToUtf8(b, glyph);
    screen_.feed(glyph, static_cast<size_t>(length));
    if (watcher) watcher();
  }
}

void TelnetCaller::onTelnetSend(const char* bytes, size_t n) {
  size_t sent = 0;
  while (socket_ >= 0 && sent < n) {
    // send() works only on sockets, so a pty needs write(). MSG_NOSIGNAL turns a closed connection
    // into an error return instead of a SIGPIPE that would end the test process. Either call may
    // take only part of the bytes, hence the loop.
    ssize_t r = attached_ ? write(socket_, bytes + sent, n - sent) : send(socket_, bytes + sent, n - sent, MSG_NOSIGNAL);
    if (r <= 0) return;
    sent += static_cast<size_t>(r);
  }
}

void TelnetCaller::onTerminalTypeAsked() { telnet_ttype_is(telnet_, terminalType_.c_str()); }

std::string TelnetCaller::row(int y) const {
  std::string utf8 = screen_.row(y), text;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t c = nextCodePoint(utf8, i);
    int b = c < 0x80 ? static_cast<int>(c) : cp437FromUnicode(c);
    text += b < 0 ? '?' : static_cast<char>(b);
  }
  // Fixes the length at 80, so at() can index columns 1 to 80 of any row.
  text.resize(kColumns, ' ');
  return text;
}

char TelnetCaller::at(int x, int y) const { return row(y)[x - 1]; }

// Compares CP437 bytes row by row, so a text that wraps onto the next row is not found.
bool TelnetCaller::screenContains(const std::string& text) const {
  for (int y = 1; y <= kRows; ++y)
    if (row(y).find(text) != std::string::npos) return true;
  return false;
}

std::string TelnetCaller::dump() const {
  std::string text;
  for (int y = 1; y <= kRows; ++y) text += row(y) + "\n";
  return text;
}
