// RLogin callers of parrotone-host from a raw client: what a BBS sends in
// the handshake, and what the host makes of it.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/game_host_process.h"
#include "support/door_process.h"

namespace {

// A BBS's end of an RLogin connection, bytes as they are.
class RawClient {
 public:
  // Takes ownership of the socket from connectLoopback. A negative descriptor means there is no
  // connection, so the destructor leaves it alone and tests check connected() first.
  explicit RawClient(int port) : fd_(connectLoopback(port)) {}
  ~RawClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return fd_ >= 0; }
  // The host may already have hung up on a refused caller. MSG_NOSIGNAL turns that write into an
  // error, which is dropped, where a SIGPIPE would end the whole test program.
  void send(const std::string& bytes) const { (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Closes only the sending half: the host sees the end of input, while its answer and its own
  // hang-up can still be read here.
  void shutDownSending() const { shutdown(fd_, SHUT_WR); }
  // Reads until text has come (empty: until the host closes) or the time is
  // up; true if it came.
  bool readUntil(const std::string& text, int timeoutMs = 20000) {
    // One deadline covers the whole wait, so a host that trickles bytes cannot stretch it by
    // restarting the timeout on each read.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The search covers everything received since the connection opened, so text that came during
    // an earlier wait is found at once, without reading.
    while (text.empty() || received.find(text) == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, msUntil(deadline)) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      // End of input and a read error such as a reset both count as the close. That is success
      // only when no text was asked for.
      if (n <= 0) return text.empty() || received.find(text) != std::string::npos;
      received.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  // Grows over the life of the connection and is never cleared, so a test can compare the host's
  // complete output.
  std::string received;

 private:
  int fd_;
};

// The length has to be given because a string built from a plain literal stops at its first NUL,
// and these handshakes begin with one. n leaves out the literal's own terminator: "\0pw\0Rita" is
// 8 bytes, and with a NUL written after the name it is 9.
std::string bytes(const char* text, size_t n) { return std::string(text, n); }

const std::string kName = "That name cannot play here.\r\n";
// The menu's first option line, where the door draws it.
const std::string kMenu = "\x1B[16;30H(";

struct HandshakeCase {
  std::string sent;
  bool keepSending;  // false: the client stops sending after it
  // The exact bytes expected before the close. Empty means the host hangs up without even the NUL
  // that comes before a name's refusal.
  std::string reply;
  std::string logged;
};

// Each case on a connection of its own; the host's answer and its log line.
void expectRefusals(GameHost& host, int port, const std::vector<HandshakeCase>& cases) {
  for (const HandshakeCase& c : cases) {
    SCOPED_TRACE(c.logged);
    RawClient client(port);
    ASSERT_TRUE(client.connected());
    client.send(c.sent);
    if (!c.keepSending) client.shutDownSending();
    // 15 seconds leaves room for the slowest refusal, the 10-second limit on an unfinished
    // handshake.
    EXPECT_TRUE(client.readUntil("", 15000));  // the host hangs up
    EXPECT_EQ(client.received, c.reply);
    EXPECT_TRUE(host.waitForLog(c.logged)) << host.log();
  }
}

TEST(RloginHost, RefusesHalfOrForeignHandshakesAndNamesThatCannotPlay) {
  TempDir dir;
  GameHost host(dir.path, 2, {"--rlogin=127.0.0.1:0", "--silence-limit=1"});
  const int port = host.portAfter("rlogin on");
  ASSERT_GT(port, 0) << host.log();
  // The 2001-byte case has only its opening NUL and so passes the 1024-byte limit. The 8- and
  // 9-byte cases both lack the terminal field: the first ends by hanging up, the second stays open
  // until the 10-second limit, since it has sent something and the 1-second silence limit does not
  // apply.
  expectRefusals(host, port,
                 {
                     {"GET / HTTP/1.0\r\n\r\n", true, "", "refused: the RLogin handshake does not open with a NUL"},
                     {std::string(1, '\0') + std::string(2000, 'x'), true, "",
                      "refused: the RLogin handshake over 1024 bytes without its NULs"},
                     {"", true, "", "refused: sent nothing within 1 s"},
                     {bytes("\0pw\0Rita", 8), false, "", "hung up during the RLogin handshake"},
                     {bytes("\0pw\0Rita\0", 9), true, "", "refused: no whole RLogin handshake within 10 s"},
                     {bytes("\0pw\0Ri\x01\x1B[2Jta\0ansi/9600\0", 24), true, bytes("\0", 1) + kName,
                      "refused: the name \"Ri\\x01\\x1B[2Jta\" cannot play here"},
                     {bytes("\0\0", 2) + std::string(31, 'A') + bytes("\0ansi\0", 6), true, bytes("\0", 1) + kName,
                      "refused: the name \"" + std::string(31, 'A') + "\" cannot play here"},
                     {bytes("\0pw\0[HPB Rita\0ansi\0", 19), true, bytes("\0", 1) + kName,
                      "refused: the name \"[HPB Rita\" cannot play here"},
                 });
  const std::string log = host.log();
  EXPECT_NE(log.find("node 1: rlogin connection from 127.0.0.1:"), std::string::npos) << log;
  EXPECT_EQ(log.find("plays as"), std::string::npos) << log;
}

TEST(RloginHost, AnAddressOutsideTheAllowListIsClosedAtOnce) {
  TempDir dir;
  GameHost host(dir.path, 2, {"--rlogin=127.0.0.1:0", "--rlogin-allow=10.0.0.0/8"});
  const int port = host.portAfter("rlogin on");
  ASSERT_GT(port, 0) << host.log();
  RawClient client(port);
  ASSERT_TRUE(client.connected());
  // A complete handshake with a playable name, so the address alone can be the reason for the
  // refusal.
  client.send(bytes("\0\0Rita\0ansi\0", 12));
  EXPECT_TRUE(client.readUntil("", 5000));
  EXPECT_EQ(client.received, "");
  EXPECT_TRUE(host.waitForLog("rlogin connection from 127.0.0.1:")) << host.log();
  EXPECT_NE(host.log().find("refused: the address is not in --rlogin-allow"), std::string::npos) << host.log();
  // The refusal comes before a node is given out; callers refused over their handshake are logged
  // under node 1.
  EXPECT_EQ(host.log().find("node 1:"), std::string::npos) << host.log();
}

TEST(RloginHost, WithAKeysFileOnlyATaggedBbsWithItsSecretGetsIn) {
  TempDir dir;
  const std::string keys = dir.path + "/rlogin.keys";
  std::ofstream(keys) << "HPB s3cret-hpb\nABC s3cret-abc\n";
  // The stream above is a temporary, closed at the end of its statement, so the file is fully
  // written before its mode is set and the host reads it.
  chmod(keys.c_str(), 0600);
  GameHost host(dir.path, 2, {"--rlogin=127.0.0.1:0", "--rlogin-keys=" + keys});
  const int port = host.portAfter("rlogin on");
  ASSERT_GT(port, 0) << host.log();
  // In turn: another BBS's secret, no secret, a valid secret without a tag, and a tag the file
  // does not hold. An unknown tag is logged as a wrong secret.
  expectRefusals(host, port,
                 {
                     {bytes("\0s3cret-abc\0[HPB]Rita\0ansi\0", 27), true, "", "refused: wrong secret for BBS tag HPB"},
                     {bytes("\0\0[HPB]Rita\0ansi\0", 17), true, "", "refused: sent no secret for BBS tag HPB"},
                     {bytes("\0s3cret-hpb\0Rita\0ansi\0", 22), true, "", "refused: names no BBS tag"},
                     {bytes("\0s3cret-hpb\0[XYZ]Rita\0ansi\0", 27), true, "", "refused: wrong secret for BBS tag XYZ"},
                 });
  RawClient client(port);
  client.send(bytes("\0s3cret-hpb\0[HPB]Rita\0ansi/38400\0", 33));
  ASSERT_TRUE(client.readUntil("pause")) << host.log();
  EXPECT_EQ(client.received[0], '\0');
  EXPECT_TRUE(host.waitForLog("plays as \"Rita\" for BBS [HPB], CP437: terminal type \"ansi\" is a BBS terminal"))
      << host.log();
  // Both secrets in the file begin with this text, so one search covers the refused callers'
  // secrets and the accepted one's.
  EXPECT_EQ(host.log().find("s3cret"), std::string::npos) << host.log();
}

TEST(RloginHost, AKeysFileOthersMayReadStopsTheHostAtItsStart) {
  TempDir dir;
  const std::string keys = dir.path + "/rlogin.keys";
  std::ofstream(keys) << "HPB s3cret-hpb\n";
  chmod(keys.c_str(), 0644);
  GameHost host(dir.path, 2, {"--rlogin=127.0.0.1:0", "--rlogin-keys=" + keys});
  EXPECT_EQ(host.port(), 0);
  const int status = host.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
  EXPECT_NE(host.log().find("parrotone-host: --rlogin-keys: " + keys +
                            ": others than its owner may read or write it (chmod 600 it)"),
            std::string::npos)
      << host.log();
  EXPECT_EQ(host.log().find("s3cret"), std::string::npos);
}

// The window sizes hold '3', the menu's key to leave: were they passed on,
// the door would end.
TEST(RloginHost, WindowSizesNeverReachTheDoor) {
  TempDir dir;
  GameHost host(dir.path, 2, {"--rlogin=127.0.0.1:0"});
  const int port = host.portAfter("rlogin on");
  ASSERT_GT(port, 0) << host.log();
  RawClient client(port);
  // RLogin's window size message: two FF bytes, "ss", then four 16-bit numbers, 12 bytes in all.
  // Each number here is 0x3333, two '3' characters.
  const std::string window = bytes("\xFF\xFFss", 4) + "33333333";
  client.send(bytes("\0\0Rita\0ansi/38400\0", 18) + window);
  ASSERT_TRUE(client.readUntil("pause")) << host.log();
  client.send("\r");
  ASSERT_TRUE(client.readUntil(kMenu));
  // The first message at the menu is split after 6 bytes, inside its numbers, and the pause makes
  // it likely that the host reads the halves separately. It must remember how much of the message
  // is still to come, or the remaining 3s would pass as keys.
  client.send(window.substr(0, 6));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  client.send(window.substr(6) + window);
  EXPECT_FALSE(client.readUntil("Thank you for playing", 1500));
  // An ordinary key still gets through and starts a game, so the silence before it was not a dead
  // door or a closed line.
  client.send("4");
  EXPECT_TRUE(client.readUntil("(Computer's Turn)")) << client.received.substr(client.received.size() - 200);
}

}  // namespace
