#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "host/lines/line_kinds.h"
#include "host/lines/stream_line.h"

namespace {

constexpr int kConnectTimeoutMs = 30'000;

int connectTo(const addrinfo* ai) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
  if (fd < 0) return -1;
  if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
  int err = errno;
  socklen_t len = sizeof err;
  if (err == EINPROGRESS) {
    err = ETIMEDOUT;
    if (waitForDescriptor(fd, POLLOUT, kConnectTimeoutMs) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
        err == 0)
      return fd;
  }
  close(fd);
  errno = err;  // why the connection failed, for the report
  return -1;
}

// Connects to a TCP peer (a BBS's socket bridge, a modem emulator) when the
// program first uses the port; a peer that cannot be reached is a line
// that cannot be set up.
class ConnectLine : public StreamLine {
 public:
  ConnectLine(std::string host, std::string port, const LineSettings& settings)
      : StreamLine(settings), host_(std::move(host)), port_(std::move(port)) {}

 protected:
  bool openDescriptors(int& in, int& out) override {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int error = getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found); error != 0) {
      noteOpenFailure(gai_strerror(error));
      return false;
    }
    int fd = -1;
    for (addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) fd = connectTo(ai);
    freeaddrinfo(found);
    in = out = fd;
    return fd >= 0;
  }
  bool ownsDescriptors() const override { return true; }

 private:
  std::string host_, port_;
};

}  // namespace

std::unique_ptr<Line> makeConnectLine(const std::string& host, const std::string& port,
                                      const LineSettings& settings) {
  return std::make_unique<ConnectLine>(host, port, settings);
}
