/*
 * Feeds byte strings to a telnet codec and compares what comes out on its two sides: the caller's
 * data with the protocol removed, and the bytes sent back on the wire. A recording sink collects
 * both as strings, so a test runs start, receive or send and then checks the sink. The codec keeps
 * state between calls, such as a carriage return at the end of one read, so the order of calls
 * matters.
 */
#include "host/lines/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Plain char values, so that they mix with character literals in the braced lists that build the
// test strings.
constexpr char IAC = '\xFF', WILL = '\xFB', WONT = '\xFC', DO = '\xFD', DONT = '\xFE', SB = '\xFA', SE = '\xF0';

// Collects what the codec hands out. The wire bytes are appended with their length, so NUL bytes
// inside a command are kept.
struct Recorder : TelnetCodec::Sink {
  std::string data, wire;
  void telnetData(uint8_t b) override { data += static_cast<char>(b); }
  void telnetSend(const uint8_t* bytes, int n) override { wire.append(reinterpret_cast<const char*>(bytes), n); }
};

struct TelnetCodecTest : ::testing::Test {
  Recorder out;
  // Must stay below out: members are built in declaration order, and the codec is constructed from
  // the sink.
  TelnetCodec codec{out};
  void receive(const std::string& s) { codec.receive(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())); }
};

TEST_F(TelnetCodecTest, OffersEchoAndSuppressGoAhead) {
  codec.start();
  EXPECT_EQ(out.wire, std::string({IAC, WILL, '\x01', IAC, WILL, '\x03'}));
}

TEST_F(TelnetCodecTest, AnswersNegotiationsAndStripsThemFromTheData) {
  codec.start();
  // Drops the opening offers, so the wire holds just the answers to what follows.
  out.wire.clear();
  // The client agrees to our echo, asks for terminal type, offers window size.
  receive(std::string({'a', IAC, DO, '\x01', 'b', IAC, DO, '\x18', IAC, WILL, '\x1F', 'c'}));
  EXPECT_EQ(out.data, "abc");
  // DO 1 gets no reply because it agrees to an offer start() made. The terminal type request is
  // refused with WONT, the window size offer with DONT.
  EXPECT_EQ(out.wire, std::string({IAC, WONT, '\x18', IAC, DONT, '\x1F'}));
}

TEST_F(TelnetCodecTest, DoublesIacWhenSendingAndUndoublesItWhenReceiving) {
  for (char c : std::string({'x', IAC, 'y'})) codec.send(static_cast<uint8_t>(c));
  EXPECT_EQ(out.wire, std::string({'x', IAC, IAC, 'y'}));
  // A NUL is dropped only as the second half of CR NUL; the one after '2' is data and must come
  // through.
  receive(std::string({'1', IAC, IAC, '2', '\0', '3'}));
  EXPECT_EQ(out.data, std::string({'1', IAC, '2', '\0', '3'}));
}

TEST_F(TelnetCodecTest, EnterArrivesAsCarriageReturnAlone) {
  // The explicit length of 11 keeps the string from ending at its embedded NUL. CR NUL and CR LF
  // both shrink to CR, while CR CR stays two. The last CR is the first half of a pair that the
  // next read completes.
  receive(std::string("a\r\0b\r\nc\r\rd\r", 11));
  receive(std::string("\0e", 2));  // CR NUL split across two reads
  EXPECT_EQ(out.data, "a\rb\rc\r\rd\re");
}

TEST_F(TelnetCodecTest, OversizedOrUnknownCommandsDoNotStopLaterData) {
  std::string flood;
  flood += std::string({IAC, SB, '\x18'});
  flood += std::string(100000, 'z');  // far beyond any subnegotiation buffer
  flood += std::string({IAC, SE});
  // The option byte runs through its 256 values nearly eight times, including 0xFF, which is IAC
  // itself and must still be taken as an option here.
  for (int i = 0; i < 2000; ++i) flood += std::string({IAC, DO, static_cast<char>(i % 256)});
  flood += std::string({IAC, '\x01', IAC, SB, '\x18', IAC, SE});  // an unknown command, an empty subnegotiation
  receive(flood);
  receive("ok");
  // Stops the test on short output, where size() - 2 would wrap around.
  ASSERT_GE(out.data.size(), 2u);
  EXPECT_EQ(out.data.substr(out.data.size() - 2), "ok");
  EXPECT_LE(out.wire.size(), flood.size());  // answers never outgrow what provoked them
}

}  // namespace

// Adds the terminal names to the recording. Each view is copied into a string of its own, so the
// list does not depend on how long the codec's buffer lives.
struct TypeRecorder : Recorder {
  std::vector<std::string> types;
  void telnetTerminalType(std::string_view type) override { types.emplace_back(type); }
};

TEST(TelnetCodecTerminalType, AsksOnceAndReportsTheFirstNameOnly) {
  TypeRecorder out;
  TelnetCodec codec(out, TelnetCodec::TerminalType::Ask);
  auto receive = [&](const std::string& s) {
    codec.receive(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()));
  };
  codec.start();
  // Searches instead of comparing the whole wire, since start() sends its echo and go-ahead offers
  // too.
  EXPECT_NE(out.wire.find(std::string({IAC, DO, '\x18'})), std::string::npos);
  out.wire.clear();
  receive(std::string({IAC, WILL, '\x18'}));
  EXPECT_EQ(out.wire, std::string({IAC, SB, '\x18', '\x01', IAC, SE}));  // SEND
  // The byte after the option is 0 for a reply, where the codec's own request carried 1. It is
  // added from a braced list because a string literal would end at it.
  receive(std::string({'k', IAC, SB, '\x18', '\x00'}) + "SYNCTERM" + std::string({IAC, SE}));
  // A second reply is swallowed: it adds no name to types and leaks nothing into the data.
  receive(std::string({IAC, SB, '\x18', '\x00'}) + "ANSI" + std::string({IAC, SE}));
  EXPECT_EQ(out.types, std::vector<std::string>{"SYNCTERM"});
  EXPECT_EQ(out.data, "k");
}

TEST(TelnetCodecTerminalType, WithoutAskingAnOfferIsRefused) {
  TypeRecorder out;
  // Without the second argument the codec does not ask for the type, so the same WILL that is
  // welcomed above is turned down.
  TelnetCodec codec(out);
  const std::string offer({IAC, WILL, '\x18'});
  codec.receive(reinterpret_cast<const uint8_t*>(offer.data()), 3);
  EXPECT_EQ(out.wire, std::string({IAC, DONT, '\x18'}));
  EXPECT_TRUE(out.types.empty());
}
