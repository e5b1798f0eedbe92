/*
 * Runs a line over a descriptor that is already open, using it for both directions and leaving it
 * open at the end.
 */
#include <fcntl.h>

#include "host/lines/line_kinds.h"
#include "host/lines/stream_line.h"

namespace {

class FdLine : public StreamLine {
 public:
  FdLine(int fd, const LineSettings& settings) : StreamLine(settings), fd_(fd) {}

 protected:
  bool openDescriptors(int& in, int& out) override {
    in = out = fd_;
    return true;
  }
  bool ownsDescriptors() const override { return false; }
  // Under TelnetMode::Auto this keeps connect() from calling the telnet codec's start().
  bool handedOverByBbs() const override { return true; }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<Line> makeFdLine(int fd, const LineSettings& settings, std::string& error) {
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
    error = "descriptor " + std::to_string(fd) + " is not open";
    return nullptr;
  }
  return std::make_unique<FdLine>(fd, settings);
}
