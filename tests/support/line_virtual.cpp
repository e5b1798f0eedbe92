// The line of the virtual PC: the caller's bytes arrive at their virtual
// times, carrier drops when the scenario says, CTS stays low when the
// scenario's caller never takes bytes, and what is sent is recorded, with
// the size of each write the line makes when the program waits.
#include <memory>

#include "host/pc/line.h"
#include "support/virtual_pc.h"

namespace {

class VirtualLine : public Line {
 public:
  void connect() override {}
  bool service() override { return true; }

  int receive(uint8_t* out, int room) override {
    const std::vector<ScheduledInput>& input = virtualPcCallerInput();
    int64_t now = virtualPcMilliseconds();
    int64_t drop = virtualPcCarrierDropAtMs();
    int n = 0;
    while (n < room && next_ < input.size()) {
      const ScheduledInput& chunk = input[next_];
      if (chunk.atMs > now || (drop >= 0 && chunk.atMs >= drop)) break;
      if (offset_ < chunk.bytes.size()) {
        out[n++] = static_cast<uint8_t>(chunk.bytes[offset_++]);
      } else {
        ++next_;
        offset_ = 0;
      }
    }
    return n;
  }

  bool carrier() override {
    int64_t drop = virtualPcCarrierDropAtMs();
    return drop < 0 || virtualPcMilliseconds() < drop;
  }
  bool clearToSend() override { return !carrier() || !virtualPcCtsLow(); }
  void send(uint8_t b) override {
    if (!carrier()) return;
    virtualPcRecordSent(b);
    ++held_;
  }
  void flush() override {
    if (held_ > 0) virtualPcRecordWrite(held_);
    held_ = 0;
  }

 private:
  size_t next_ = 0;
  size_t offset_ = 0;
  int held_ = 0;
};

}  // namespace

std::unique_ptr<Line> makeVirtualLine() { return std::make_unique<VirtualLine>(); }
