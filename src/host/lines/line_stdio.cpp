/*
 * Runs a line over standard input and output, which it does not own: StreamLine puts back their
 * saved settings instead of closing them.
 */
#include <unistd.h>

#include "host/lines/line_kinds.h"
#include "host/lines/stream_line.h"

namespace {

class StdioLine : public StreamLine {
 public:
  using StreamLine::StreamLine;

 protected:
  bool openDescriptors(int& in, int& out) override {
    in = STDIN_FILENO;
    out = STDOUT_FILENO;
    return true;
  }
  bool ownsDescriptors() const override { return false; }
};

}  // namespace

std::unique_ptr<Line> makeStdioLine(const LineSettings& settings) {
  return std::make_unique<StdioLine>(settings);
}
