#include "e2e/telnet_caller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libtelnet.h>
#include <vterm.h>

#include "host/cp437_glyphs.h"

namespace {

constexpr int kRows = 25, kColumns = 80;

void onTelnetEvent(telnet_t*, telnet_event_t* event, void* user) {
  auto* caller = static_cast<TelnetCaller*>(user);
  if (event->type == TELNET_EV_DATA) caller->onTelnetData(event->data.buffer, event->data.size);
  if (event->type == TELNET_EV_SEND) caller->onTelnetSend(event->data.buffer, event->data.size);
}

// What the terminal sends back (answers to queries) goes out over telnet.
void onTerminalOutput(const char* bytes, size_t n, void* user) {
  telnet_send(static_cast<telnet_t*>(user), bytes, n);
}

}  // namespace

TelnetCaller::TelnetCaller() {
  static const telnet_telopt_t kNoOptions[] = {{-1, 0, 0}};
  telnet_ = telnet_init(kNoOptions, onTelnetEvent, 0, this);
  vterm_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, onTerminalOutput, telnet_);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

TelnetCaller::~TelnetCaller() {
  hangUp();
  vterm_free(vterm_);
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

bool TelnetCaller::pump(int waitMs) {
  if (closed_ || socket_ < 0) return false;
  pollfd p{socket_, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return true;
  char buffer[4096];
  ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  telnet_recv(telnet_, buffer, static_cast<size_t>(n));
  return true;
}

void TelnetCaller::type(const std::string& keys) { telnet_send(telnet_, keys.data(), keys.size()); }

void TelnetCaller::hangUp() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

// The door sends CP437; a CP437 terminal shows each byte as its glyph.
void TelnetCaller::onTelnetData(const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    char glyph[4];
    int length = b < 0x80 ? (glyph[0] = static_cast<char>(b), 1) : cp437ToUtf8(b, glyph);
    vterm_input_write(vterm_, glyph, static_cast<size_t>(length));
    if (clearsScreen(b)) vterm_input_write(vterm_, "\x1B[H", 3);
    if (watcher) watcher();
  }
}

// Follows escape sequences; true at the end of ESC [2J.
bool TelnetCaller::clearsScreen(uint8_t b) {
  if (b == 0x1B) {
    sequence_ = "\x1B";
    return false;
  }
  if (sequence_.empty()) return false;
  sequence_ += static_cast<char>(b);
  bool finished = sequence_.size() > 2 && b >= 0x40 && b <= 0x7E;
  if (!finished && sequence_.size() < 16) return false;
  bool clear = sequence_ == "\x1B[2J";
  sequence_.clear();
  return clear;
}

void TelnetCaller::onTelnetSend(const char* bytes, size_t n) {
  size_t sent = 0;
  while (socket_ >= 0 && sent < n) {
    ssize_t r = send(socket_, bytes + sent, n - sent, MSG_NOSIGNAL);
    if (r <= 0) return;
    sent += static_cast<size_t>(r);
  }
}

char TelnetCaller::at(int x, int y) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell)) return ' ';
  uint32_t c = cell.chars[0];
  if (c == 0) return ' ';
  if (c < 0x80) return static_cast<char>(c);
  int b = cp437FromUnicode(c);
  return b < 0 ? '?' : static_cast<char>(b);
}

std::string TelnetCaller::row(int y) const {
  std::string text;
  for (int x = 1; x <= kColumns; ++x) text += at(x, y);
  return text;
}

bool TelnetCaller::screenContains(const std::string& text) const {
  for (int y = 1; y <= kRows; ++y)
    if (row(y).find(text) != std::string::npos) return true;
  return false;
}

bool TelnetCaller::cursorAt(int x, int y) const {
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
  return cursor.col == x - 1 && cursor.row == y - 1;
}

std::string TelnetCaller::dump() const {
  std::string text;
  for (int y = 1; y <= kRows; ++y) text += row(y) + "\n";
  return text;
}
