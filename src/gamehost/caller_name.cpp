/*
 * Holds the name dialogue with a caller directly on the socket. Greeting::run() pulls one byte at
 * a time through readByte(), which hands it to the telnet codec or straight to telnetData(); that
 * method edits and echoes the line and sets entered_ when the line ends. The name is kept in
 * CP437, one byte per character, whatever the caller's charset. acceptedCallerName() applies the
 * same character rules to a name that arrives whole.
 */
#include "gamehost/caller_name.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/monotonic_clock.h"
#include "host/lines/caller_charset.h"
#include "host/lines/telnet_codec.h"

namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
// How long a client may take to send the LF or NUL that follows its CR.
constexpr int kLineEndGraceMs = 200;

bool nameCharacter(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  if (c >= 0x80 && c <= 0xA5) return true;  // CP437's accented letters
  // strchr also finds the string's closing zero, so a NUL needs the extra test.
  return std::strchr(" .,-_'!?&()", c) != nullptr && c != 0;
}

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // For "  Al " first is 2 and the last non-blank is at 3, which gives a length of 2.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Both deadlines are fixed when the object is built, so neither typing nor an empty name buys more
// time.
class Greeting : private TelnetCodec::Sink {
 public:
  Greeting(int socket, const GreetingSettings& settings)
      : socket_(socket),
        settings_(settings),
        codec_(*this),
        deadline_(monotonicMs() + settings.timeoutMs),
        silenceDeadline_(monotonicMs() + settings.silenceMs) {}

  CallerAnswer run() {
    if (settings_.telnet) codec_.start();
    sendText("\r\nParrotone, node " + std::to_string(settings_.node) + " of " +
             std::to_string(settings_.nodes) + "\r\n");
    for (;;) {
      sendText("\r\nWhat is your name? ");
      line_.clear();
      entered_ = false;
      while (!entered_)
        if (!readByte(nextDeadline() - monotonicMs())) return {why(), {}};
      sendText("\r\n");
      if (!trimmed(line_).empty()) break;
    }
    if (lastWasCr_) takeLineEndAfterCr();
    return {CallerAnswer::End::Named, trimmed(line_)};
  }

 private:
  // Until the first byte the silence limit applies too.
  int64_t nextDeadline() const { return heard_ ? deadline_ : std::min(deadline_, silenceDeadline_); }

  CallerAnswer::End why() const {
    if (hungUp_) return CallerAnswer::End::HungUp;
    return heard_ ? CallerAnswer::End::NoNameInTime : CallerAnswer::End::Silent;
  }

  // Takes one byte from the socket through the codec; false when the
  // caller is gone or the time is up.
  bool readByte(int64_t waitMs) {
    // The end time is fixed once, so a poll() interrupted by a signal goes on with what is left
    // rather than the full wait.
    int64_t until = monotonicMs() + waitMs;
    for (;;) {
      int64_t left = until - monotonicMs();
      if (left <= 0) return false;
      pollfd p{socket_, POLLIN, 0};
      int ready = poll(&p, 1, static_cast<int>(left));
      if (ready > 0) break;
      if (ready == 0) return false;
      if (errno != EINTR) return hangUp();
    }
    uint8_t b;
    if (recv(socket_, &b, 1, 0) != 1) return hangUp();
    heard_ = true;
    if (settings_.telnet)
      codec_.receive(&b, 1);
    else
      telnetData(b);
    return true;
  }

  bool hangUp() {
    hungUp_ = true;
    return false;
  }

  // A client ends a line with CR LF or CR NUL; the second byte belongs to
  // the name's line, not to the door's first key.
  void takeLineEndAfterCr() {
    pollfd p{socket_, POLLIN, 0};
    if (poll(&p, 1, kLineEndGraceMs) <= 0) return;
    uint8_t b;
    // Peeking leaves any other byte in the socket for the door. The LF or NUL is read while
    // entered_ is still true, so telnetData() drops it.
    if (recv(socket_, &b, 1, MSG_PEEK) == 1 && (b == kLf || b == 0)) readByte(kLineEndGraceMs);
  }

  void telnetData(uint8_t b) override {
    if (entered_) return;
    if (b == kCr || b == kLf) {
      entered_ = true;
      lastWasCr_ = b == kCr;
      return;
    }
    if (b == kBackspace || b == kDelete) {
      // On an empty line nothing is echoed, or the erase would eat into the prompt.
      if (!line_.empty()) {
        line_.pop_back();
        sendText("\b \b");
      }
      return;
    }
    // A UTF-8 é comes as the two bytes C3 A9 but is stored as the single CP437 byte 82, so size()
    // counts characters and one backspace removes one.
    int c = settings_.charset == CallerCharset::Utf8 ? decoder_.feed(b) : b;
    if (c < 0 || !nameCharacter(static_cast<uint8_t>(c)) || line_.size() >= kCallerNameMax) return;
    line_ += static_cast<char>(c);
    echo(static_cast<uint8_t>(c));
  }

  void telnetSend(const uint8_t* bytes, int n) override {
    sendToCaller(socket_, std::string(reinterpret_cast<const char*>(bytes), n));
  }

  void echo(uint8_t c) {
    uint8_t bytes[4];
    int n = settings_.charset == CallerCharset::Utf8 ? callerEncodeUtf8(c, bytes) : (bytes[0] = c, 1);
    sendText(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)));
  }

  void sendText(const std::string& bytes) {
    if (!settings_.telnet) return sendToCaller(socket_, bytes);
    for (char c : bytes) codec_.send(static_cast<uint8_t>(c));
  }

  int socket_;
  GreetingSettings settings_;
  TelnetCodec codec_;
  CallerUtf8Decoder decoder_;
  int64_t deadline_;
  int64_t silenceDeadline_;
  bool heard_ = false;
  bool hungUp_ = false;
  std::string line_;
  bool entered_ = false;
  bool lastWasCr_ = false;
};

}  // namespace

CallerAnswer askCallerName(int socket, const GreetingSettings& settings) {
  return Greeting(socket, settings).run();
}

// An unacceptable character or too great a length rejects the whole name here, while the prompt
// just ignores the byte typed.
std::string acceptedCallerName(const std::string& cp437) {
  const std::string name = trimmed(cp437);
  if (name.size() > kCallerNameMax) return {};
  for (unsigned char c : name)
    if (!nameCharacter(c)) return {};
  return name;
}

void sendToCaller(int socket, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0 && errno != EINTR) return;
    // send() may take only part of the text; the next round goes on from there.
    if (n > 0) sent += static_cast<size_t>(n);
  }
}
