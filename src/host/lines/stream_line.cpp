#include "host/lines/stream_line.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace {

constexpr int kReadChunk = 512;
// Room kept free for the largest form of one byte (three UTF-8 bytes, or a
// doubled 0xFF) and a telnet answer or two.
constexpr int kSendHeadroom = 64;
// While the program is busy, reads of a quiet descriptor are spaced out so
// that it does not make a system call on every host call, and the clock
// that spaces them is looked at only on every few calls: at a byte sent,
// the devices are serviced several times.
constexpr int64_t kReadIntervalNs = 50'000;
constexpr int kServicesPerClockRead = 16;
constexpr int kFinalFlushMs = 3000;
// How long a terminal has to name its type.
constexpr int kTerminalTypeWaitMs = 1000;

int64_t monotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool isSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

int makeNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
  return flags;
}

}  // namespace

StreamLine::StreamLine(const LineSettings& settings)
    : telnetMode_(settings.rlogin ? TelnetMode::Off : settings.telnet),
      charset_(settings.charset),
      rlogin_(settings.rlogin) {}

StreamLine::~StreamLine() { shutDown(); }

void StreamLine::connect() {
  if (up_ || shutDown_) return;
  errno = 0;
  if (!openDescriptors(in_, out_)) {
    if (connectFailure_.empty()) connectFailure_ = errno != 0 ? std::strerror(errno) : "cannot be opened";
    in_ = out_ = -1;
    return;
  }
  owns_ = ownsDescriptors();
  if (!queues_) queues_.reset(new Queues);  // not value-initialised: the storage stays untouched until used
  savedInFlags_ = makeNonBlocking(in_);
  if (out_ != in_) savedOutFlags_ = makeNonBlocking(out_);
  if (isatty(in_) && tcgetattr(in_, &savedTerminal_) == 0) {
    terminalSaved_ = true;
    termios mode = savedTerminal_;
    prepareTerminal(mode);
    tcsetattr(in_, TCSANOW, &mode);
  }
  outputIsSocket_ = isSocket(out_);
  if (outputIsSocket_) sendWithoutDelay();
  bool telnet = telnetMode_ == TelnetMode::On || (telnetMode_ == TelnetMode::Auto && outputIsSocket_);
  up_ = true;
  uartViewChanged_ = true;
  const bool askType = telnet && charset_ == CallerCharset::Auto && asksTerminalType();
  if (telnet) {
    telnet_.reset(new TelnetCodec(*this, askType ? TelnetCodec::TerminalType::Ask : TelnetCodec::TerminalType::Ignore));
    if (telnetMode_ == TelnetMode::On || !handedOverByBbs()) telnet_->start();
  }
  if (askType) awaitTerminalType();
  if (charset_ == CallerCharset::Auto) charset_ = CallerCharset::Cp437;
}

// Reads until the terminal names its type (or refuses to) or the time is
// up; what the caller types meanwhile waits for the character set.
void StreamLine::awaitTerminalType() {
  const int64_t deadline = monotonicNs() + int64_t{kTerminalTypeWaitMs} * 1'000'000;
  while (up_ && charset_ == CallerCharset::Auto) {
    writeOutput();
    const int64_t left = deadline - monotonicNs();
    if (left <= 0) return chooseCharset(charsetWithoutTerminalType());
    pollfd p{in_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left / 1'000'000) + 1) <= 0) continue;
    readInput();
  }
}

void StreamLine::telnetTerminalType(std::string_view type) {
  if (charset_ == CallerCharset::Auto) chooseCharset(charsetForTerminalType(type));
}

void StreamLine::chooseCharset(const CharsetChoice& choice) {
  charset_ = choice.charset;
  charsetReason_ = choice.reason;
  for (char b : std::exchange(beforeCharset_, {})) acceptByte(static_cast<uint8_t>(b));
}

std::string StreamLine::peerAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (in_ < 0 || getpeername(in_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  if (address.ss_family != AF_INET && address.ss_family != AF_INET6) return {};  // a local socket has no address
  char host[NI_MAXHOST], port[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return {};
  const bool v6 = address.ss_family == AF_INET6;
  return (v6 ? "[" : "") + std::string(host) + (v6 ? "]:" : ":") + port;
}

void StreamLine::prepareTerminal(termios& mode) { cfmakeraw(&mode); }

// Each write leaves at once, without waiting for the caller's
// acknowledgement of the last; the option is only read on other sockets.
void StreamLine::sendWithoutDelay() {
  int noDelay = 0;
  socklen_t length = sizeof noDelay;
  if (getsockopt(out_, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) != 0) return;
  savedNoDelay_ = noDelay;
  const int on = 1;
  setsockopt(out_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool StreamLine::service() {
  if (readingAllowed() && --servicesToClockRead_ <= 0) {
    servicesToClockRead_ = kServicesPerClockRead;
    const int64_t now = monotonicNs();
    if (now - lastReadNs_ >= kReadIntervalNs) {
      lastReadNs_ = now;
      readInput();
    }
  }
  const bool changed = std::exchange(uartViewChanged_, false);
  return changed || (queues_ && !queues_->incoming.empty());
}

// The program waits: the first service after the wait looks at the clock,
// so a byte that ended the wait is read at once.
void StreamLine::flush() {
  servicesToClockRead_ = 0;
  writeOutput();
}

int StreamLine::receive(uint8_t* out, int room) {
  int n = 0;
  if (!queues_) return 0;
  while (n < room && !queues_->incoming.empty()) out[n++] = queues_->incoming.pop();
  return n;
}

bool StreamLine::outputHasRoom() const { return queues_->outgoing.room() >= kSendHeadroom; }

bool StreamLine::clearToSend() { return !up_ || outputHasRoom(); }

void StreamLine::send(uint8_t b) {
  if (!up_) return;
  uint8_t encoded[CallerUtf8Encoder::kMaxOutput] = {b};
  int count = charset_ == CallerCharset::Utf8 ? utf8Encoder_.encode(b, encoded) : 1;
  for (int i = 0; i < count; ++i) {
    if (telnet_)
      telnet_->send(encoded[i]);
    else
      queueForWire(encoded[i]);
  }
  if (queues_->outgoing.size() >= kOutgoingSize / 2) writeOutput();
}

void StreamLine::telnetData(uint8_t b) { acceptByte(b); }

void StreamLine::telnetSend(const uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i) queueForWire(bytes[i]);
}

void StreamLine::acceptByte(uint8_t b) {
  if (charset_ == CallerCharset::Auto) {
    if (beforeCharset_.size() < kIncomingSize) beforeCharset_ += static_cast<char>(b);
    return;
  }
  if (charset_ == CallerCharset::Utf8) {
    int decoded = utf8Decoder_.feed(b);
    if (decoded < 0) return;
    b = static_cast<uint8_t>(decoded);
  }
  queues_->incoming.push(b);
}

// A full queue drops the byte; only a sender that ignores CTS gets here.
void StreamLine::queueForWire(uint8_t b) {
  queues_->outgoing.push(b);
  if (!outputHasRoom()) uartViewChanged_ = true;  // CTS drops
}

bool StreamLine::readingAllowed() const {
  return up_ && queues_->incoming.room() >= kReadChunk && queues_->outgoing.room() >= kReadChunk + kSendHeadroom;
}

void StreamLine::readInput() {
  if (!readingAllowed()) return;
  uint8_t raw[kReadChunk];
  ssize_t n = read(in_, raw, sizeof raw);
  if (n > 0) {
    takeFromWire(raw, static_cast<int>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    hangUp();
  }
}

void StreamLine::takeFromWire(const uint8_t* bytes, int n) {
  if (telnet_) return telnet_->receive(bytes, n);
  for (int i = 0; i < n; ++i) {
    if (!rlogin_) {
      acceptByte(bytes[i]);
      continue;
    }
    uint8_t data[RloginWindowFilter::kMaxOutput];
    const int count = rloginFilter_.feed(bytes[i], data);
    for (int k = 0; k < count; ++k) acceptByte(data[k]);
  }
}

void StreamLine::writeOutput() {
  if (!up_) return;
  // One write for all that waits: a relay that loses a door's last write
  // then loses whole sequences, never the end of one.
  if (queues_->outgoing.frontRun() < queues_->outgoing.size()) queues_->outgoing.makeContiguous();
  while (up_ && !queues_->outgoing.empty()) {
    size_t run = static_cast<size_t>(queues_->outgoing.frontRun());
    // A socket is written without SIGPIPE: a caller who hung up drops the carrier.
    ssize_t n = outputIsSocket_ ? ::send(out_, queues_->outgoing.front(), run, MSG_NOSIGNAL)
                                : write(out_, queues_->outgoing.front(), run);
    if (n > 0) {
      queues_->outgoing.drop(static_cast<int>(n));
      uartViewChanged_ = true;  // CTS may rise
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      hangUp();
    }
  }
}

int StreamLine::wakeDescriptor() const { return readingAllowed() ? in_ : -1; }

int StreamLine::sendWakeDescriptor() const { return up_ && !queues_->outgoing.empty() ? out_ : -1; }

void StreamLine::hangUp() {
  up_ = false;
  uartViewChanged_ = true;
  if (queues_) queues_->outgoing.clear();
}

void StreamLine::shutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  int64_t deadline = monotonicNs() + int64_t{kFinalFlushMs} * 1'000'000;
  while (up_ && !queues_->outgoing.empty()) {
    int64_t left = deadline - monotonicNs();
    if (left <= 0) break;
    pollfd p{out_, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left / 1'000'000) + 1) <= 0) break;
    writeOutput();
  }
  hangUp();
  if (in_ >= 0) restoreDescriptors();
  in_ = out_ = -1;
}

void StreamLine::restoreDescriptors() {
  if (owns_) {
    close(in_);
    if (out_ != in_) close(out_);
    return;
  }
  if (terminalSaved_) tcsetattr(in_, TCSADRAIN, &savedTerminal_);
  if (savedNoDelay_ >= 0) setsockopt(out_, IPPROTO_TCP, TCP_NODELAY, &savedNoDelay_, sizeof savedNoDelay_);
  if (savedInFlags_ >= 0) fcntl(in_, F_SETFL, savedInFlags_);
  if (out_ != in_ && savedOutFlags_ >= 0) fcntl(out_, F_SETFL, savedOutFlags_);
}
