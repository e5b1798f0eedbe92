// Lines over real descriptors: a socket pair stands for the caller's
// connection.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/lines/line_kinds.h"
#include "support/door_process.h"

namespace {

constexpr char IAC = '\xFF', WILL = '\xFB', WONT = '\xFC', DO = '\xFD';

struct StreamLineTest : ::testing::Test {
  int door = -1, caller = -1;
  std::unique_ptr<Line> line;

  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door = fds[0];
    caller = fds[1];
    fcntl(caller, F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    line.reset();
    close(door);
    if (caller >= 0) close(caller);
  }
  void open(TelnetMode telnet, CallerCharset charset = CallerCharset::Cp437) {
    std::string error;
    line = makeFdLine(door, LineSettings{telnet, charset}, error);
    ASSERT_TRUE(line) << error;
    line->connect();
  }
  // Flushes and services the line until the caller has n bytes to read (or
  // 2 s pass).
  std::string callerReads(size_t n) {
    std::string got;
    for (int i = 0; i < 2000 && got.size() < n; ++i) {
      line->flush();
      line->service();
      char buf[4096];
      ssize_t r = read(caller, buf, sizeof buf);
      if (r > 0) got.append(buf, static_cast<size_t>(r));
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
  }
  // Services the line until it has delivered n bytes to the UART side.
  std::string doorReceives(size_t n) {
    std::string got;
    for (int i = 0; i < 2000 && got.size() < n; ++i) {
      line->service();
      uint8_t buf[16];
      int r = line->receive(buf, sizeof buf);
      if (r > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(r));
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
  }
  void callerWrites(const std::string& s) { ASSERT_EQ(write(caller, s.data(), s.size()), ssize_t(s.size())); }
  void sendText(const std::string& s) {
    for (char c : s) line->send(static_cast<uint8_t>(c));
  }
};

// On a socket a BBS handed over, auto makes no offers: the BBS has
// negotiated with its caller. It still takes commands out of what comes and
// answers them; on makes the line's own offers first.
TEST_F(StreamLineTest, TelnetOnAHandedOverSocket) {
  const std::string offers({IAC, WILL, '\x01', IAC, WILL, '\x03'});
  struct Case {
    TelnetMode mode;
    std::string sentFirst;
  } cases[] = {{TelnetMode::Auto, ""}, {TelnetMode::On, offers}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode == TelnetMode::On ? "on" : "auto");
    TearDown();
    SetUp();
    open(c.mode);
    sendText(std::string({'A', IAC, '\0'}));
    EXPECT_EQ(callerReads(c.sentFirst.size() + 4), c.sentFirst + std::string({'A', IAC, IAC, '\0'}));
    callerWrites(std::string({'5', IAC, DO, '\x18', IAC, IAC, '\r', '\0', '6'}));
    EXPECT_EQ(doorReceives(4), std::string({'5', IAC, '\r', '6'}));
    EXPECT_EQ(callerReads(3), std::string({IAC, WONT, '\x18'}));
    callerWrites(std::string({IAC, DO, '\x03', '7'}));  // agreed already when the line offered it
    EXPECT_EQ(doorReceives(1), "7");
    sendText("Z");
    const std::string answer = c.mode == TelnetMode::On ? "" : std::string({IAC, WILL, '\x03'});
    EXPECT_EQ(callerReads(answer.size() + 1), answer + "Z");
  }
}

TEST_F(StreamLineTest, RawLineAndUtf8Caller) {
  open(TelnetMode::Off, CallerCharset::Utf8);
  sendText("\x1b[0m\xC9\xFF");
  EXPECT_EQ(callerReads(9), "\x1b[0m\u2554\u00A0");
  callerWrites("\u00E9\xFF" "7");
  EXPECT_EQ(doorReceives(2), "\x82" "7");
}

TEST_F(StreamLineTest, CtsDropsWhileTheCallerDoesNotReadAndReturnsWhenHeDoes) {
  open(TelnetMode::Off);
  int sent = 0;
  while (line->clearToSend() && sent < 10'000'000) {
    line->send('x');
    line->service();
    ++sent;
  }
  EXPECT_FALSE(line->clearToSend());
  EXPECT_TRUE(line->carrier());
  std::string got = callerReads(static_cast<size_t>(sent));
  EXPECT_EQ(got.size(), static_cast<size_t>(sent));  // nothing lost while held back
  EXPECT_TRUE(line->clearToSend());
}

TEST_F(StreamLineTest, HangUpDropsCarrierAfterWhatCameBefore) {
  open(TelnetMode::Off);
  callerWrites("bye");
  close(caller);
  caller = -1;
  EXPECT_EQ(doorReceives(3), "bye");
  for (int i = 0; i < 1000 && line->carrier(); ++i) {
    line->service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(line->carrier());
  EXPECT_TRUE(line->clearToSend());  // a dead line holds no sender back
  line->send('z');                   // and sending to it is harmless
  line->service();
}

// The UART looks at a line only when service says it may have changed: a
// quiet line that says so anyway costs every host call, and one that stays
// silent about a byte, a hang-up or CTS loses them.
TEST_F(StreamLineTest, ServiceSaysWhenTheUartHasSomethingToSee) {
  open(TelnetMode::Off);
  EXPECT_TRUE(line->service());  // the carrier came up
  EXPECT_FALSE(line->service());
  callerWrites("k");
  bool sawByte = false;
  for (int i = 0; i < 2000 && !sawByte; ++i) {
    sawByte = line->service();
    if (!sawByte) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_TRUE(sawByte);
  EXPECT_TRUE(line->service());  // still waiting for the UART
  uint8_t b = 0;
  EXPECT_EQ(line->receive(&b, 1), 1);
  EXPECT_FALSE(line->service());

  bool ctsChangeSeen = false;
  while (line->clearToSend()) {
    line->send('x');
    ctsChangeSeen = line->service();
  }
  EXPECT_TRUE(ctsChangeSeen);

  close(caller);
  caller = -1;
  bool hangUpSeen = false;
  for (int i = 0; i < 2000 && line->carrier(); ++i) {
    line->flush();
    hangUpSeen = line->service();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_FALSE(line->carrier());
  EXPECT_TRUE(hangUpSeen);
}

TEST_F(StreamLineTest, FloodStaysInTheSocketUntilTaken) {
  open(TelnetMode::Off);
  std::string flood(1 << 20, '\0');
  for (size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>(i * 7);
  size_t written = 0;
  std::string received;
  // The door side takes nothing for a while: the line buffers a bounded amount.
  for (int i = 0; i < 200; ++i) {
    ssize_t w = write(caller, flood.data() + written, flood.size() - written);
    if (w > 0) written += static_cast<size_t>(w);
    line->service();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ASSERT_LT(written, flood.size());  // the caller is held back by the socket
  while (received.size() < flood.size()) {
    ssize_t w = write(caller, flood.data() + written, flood.size() - written);
    if (w > 0) written += static_cast<size_t>(w);
    line->service();
    uint8_t buf[16];
    int r = line->receive(buf, sizeof buf);
    if (r > 0) received.append(reinterpret_cast<char*>(buf), static_cast<size_t>(r));
  }
  EXPECT_EQ(received, flood);
}

// A socket pair of messages: each write the line makes is one message.
TEST(StreamLineWrites, WhatIsSentBetweenTwoWaitsLeavesInOneWriteAtTheWait) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  std::string error;
  std::unique_ptr<Line> line = makeFdLine(fds[0], LineSettings{TelnetMode::Off, CallerCharset::Cp437}, error);
  ASSERT_TRUE(line) << error;
  line->connect();
  auto message = [&] {
    char buf[8192];
    ssize_t n = recv(fds[1], buf, sizeof buf, MSG_DONTWAIT);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  };
  // The last of the 3000-byte screens runs past the end of the line's
  // buffer and back to its start.
  for (const std::string& screen : {std::string(518, 'v'), std::string("\x1b[18;26H\x1b[0;1;37;41m5"),
                                    std::string(3000, 'a'), std::string(3000, 'b'), std::string(3000, 'c')}) {
    for (char c : screen) {
      line->send(static_cast<uint8_t>(c));
      line->service();  // the program's host calls in between send nothing
    }
    EXPECT_EQ(message(), "");
    line->flush();
    EXPECT_EQ(message(), screen);
    EXPECT_EQ(message(), "");
  }
  line->flush();  // nothing held: nothing written
  EXPECT_EQ(message(), "");
  line.reset();
  close(fds[0]);
  close(fds[1]);
}

int noDelay(int fd) {
  int value = -1;
  socklen_t length = sizeof value;
  getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length);
  return value;
}

TEST(StreamLineWrites, AnInheritedTcpSocketHasNoDelayWhileTheLineIsOpenAndGetsItsOwnBack) {
  int accepted = -1, caller = -1;
  ASSERT_TRUE(loopbackPair(accepted, caller));
  ASSERT_EQ(noDelay(accepted), 0);
  std::string error;
  std::unique_ptr<Line> line = makeFdLine(accepted, LineSettings{TelnetMode::Off, CallerCharset::Cp437}, error);
  ASSERT_TRUE(line) << error;
  line->connect();
  EXPECT_NE(noDelay(accepted), 0);
  line->shutDown();
  EXPECT_EQ(noDelay(accepted), 0);
  close(accepted);
  close(caller);
}

}  // namespace
