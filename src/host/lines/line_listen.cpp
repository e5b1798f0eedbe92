/*
 * Sets up a TCP listener at once but accepts its single caller only when StreamLine::connect()
 * asks for descriptors. From then on the accepted socket is the line, and StreamLine closes it.
 * The listener belongs to ListenLine until it is closed, after the accept or in the destructor.
 */
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/lines/line_kinds.h"
#include "host/lines/stream_line.h"
#include "host/pc/backend.h"
#include "host/pc/console.h"

namespace {

// The address a socket is bound to: "127.0.0.1:2323", "[::1]:2323".
std::string boundAddress(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char host[NI_MAXHOST], service[NI_MAXSERV];
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "?";
  // The brackets keep the colons of an IPv6 address apart from the one before the port.
  const std::string shownHost = address.ss_family == AF_INET6 ? "[" + std::string(host) + "]" : host;
  return shownHost + ":" + service;
}

// Waits for one telnet caller; the listening socket is closed once the
// caller is there. Meanwhile the sysop's screen says where it listens. The
// door is the caller's telnet server here, so it may ask the terminal type.
class ListenLine : public StreamLine {
 public:
  ListenLine(int listener, const LineSettings& settings)
      : StreamLine(settings), listener_(listener) {}
  ~ListenLine() override {
    // Output still queued is sent here; the base destructor's own call then returns at once.
    shutDown();
    closeListener();
  }

 protected:
  bool openDescriptors(int& in, int& out) override {
    conWrite(Str255("\xFE Waiting for a caller on " + boundAddress(listener_) + " ...\r\n"));
    backend().showScreen();
    int caller = -1;
    // A failed accept, as when a caller has already gone, leads back to waiting; only a failed
    // wait gives up.
    while (caller < 0 && listener_ >= 0) {
      if (!waitForDescriptor(listener_, POLLIN, -1)) break;
      caller = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    // If the port is connected again later, listener_ is -1, so the loop is skipped and the call
    // fails.
    closeListener();
    in = out = caller;
    return caller >= 0;
  }
  bool ownsDescriptors() const override { return true; }
  bool asksTerminalType() const override { return true; }

 private:
  void closeListener() {
    if (listener_ >= 0) close(listener_);
    // With -1 stored, a second call cannot close a number that may since belong to another
    // descriptor.
    listener_ = -1;
  }
  int listener_;
};

int listenOn(const addrinfo* ai, std::string& error) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  int on = 1;
  // Lets a restarted program bind the port while old connections still linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd, 1) != 0) {
    // The reason is taken before close(), which may change errno.
    error = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<Line> makeListenLine(const std::string& address, const std::string& port,
                                     const LineSettings& settings, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int r = getaddrinfo(address.empty() ? "127.0.0.1" : address.c_str(), port.c_str(), &hints, &found);
  if (r != 0) {
    error = gai_strerror(r);
    return nullptr;
  }
  int listener = -1;
  // The first address that can be bound wins; if none can, error holds the reason of the last one
  // tried.
  for (addrinfo* ai = found; ai && listener < 0; ai = ai->ai_next) listener = listenOn(ai, error);
  freeaddrinfo(found);
  if (listener < 0) return nullptr;
  return std::make_unique<ListenLine>(listener, settings);
}
