// A serial device without modem lines: a pty, whose master end is the
// caller (as socat or ser2net give one).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/lines/line_kinds.h"

namespace {

struct PtyPair {
  int master = -1;
  std::string slavePath;
  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slavePath = ptsname(master);
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~PtyPair() { hangUp(); }
  void hangUp() {
    if (master >= 0) close(master);
    master = -1;
  }
};

// Services the line as a waiting program does (what it wrote leaves at the
// wait) until pred holds or 2 s pass.
template <typename Pred>
bool serviceUntil(Line& line, Pred pred) {
  for (int i = 0; i < 2000; ++i) {
    line.flush();
    line.service();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(SerialDeviceWithoutModemLines, HasCarrierWhileOpenAndNoHandshakeWhateverTheOptions) {
  struct Case {
    CarrierSource carrier;
    FlowControl flow;
  } cases[] = {{CarrierSource::Dcd, FlowControl::Cts},
               {CarrierSource::Always, FlowControl::Cts},
               {CarrierSource::Dcd, FlowControl::None}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.carrier) * 10 + static_cast<int>(c.flow));
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    LineSettings settings;
    settings.carrier = c.carrier;
    settings.flow = c.flow;
    std::unique_ptr<Line> line = makeSerialDeviceLine(pty.slavePath, settings);
    line->connect();
    line->service();
    EXPECT_TRUE(line->carrier());
    EXPECT_TRUE(line->clearToSend());

    for (char ch : std::string("hi")) line->send(static_cast<uint8_t>(ch));
    line->flush();  // the program waits: what it wrote leaves
    std::string got;
    EXPECT_TRUE(serviceUntil(*line, [&] {
      char buf[16];
      ssize_t n = read(pty.master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
      return got == "hi";
    })) << got;

    ASSERT_EQ(write(pty.master, "7", 1), 1);
    uint8_t key = 0;
    EXPECT_TRUE(serviceUntil(*line, [&] { return line->receive(&key, 1) == 1; }));
    EXPECT_EQ(key, '7');

    pty.hangUp();
    EXPECT_TRUE(serviceUntil(*line, [&] { return !line->carrier(); }));
  }
}

}  // namespace
