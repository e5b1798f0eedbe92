// Callers on OpenSSH's ssh client through parrotone-host --ssh: they play,
// each in its terminal's character set; the host key stays; bad clients
// and hang-ups cost no one a node.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/game_host_process.h"
#include "e2e/play_game.h"
#include "e2e/ssh_client.h"
#include "support/door_process.h"

namespace {

constexpr int kStepMs = 30000;
constexpr const char* kFrameCornerUtf8 = "\xE2\x95\x94";  // the menu frame's corner, in UTF-8 and in CP437
constexpr char kFrameCornerCp437 = '\xC9';

struct SshHost {
  GameHost host;
  int port = 0;
  SshHost(const std::string& dir, int nodes, std::vector<std::string> options)
      : host(dir, nodes, withSsh(std::move(options))) {
    if (host.port() > 0) port = host.portAfter("ssh on");
  }
  static std::vector<std::string> withSsh(std::vector<std::string> options) {
    options.push_back("--ssh=127.0.0.1:0");
    return options;
  }
};

// ssh-keyscan's line for the host's Ed25519 key, without the address.
std::string scannedKey(int port) {
  const std::string command = "ssh-keyscan -t ed25519 -p " + std::to_string(port) + " 127.0.0.1 2>/dev/null";
  FILE* scan = popen(command.c_str(), "r");
  if (!scan) return {};
  char line[1024] = "";
  const bool read = std::fgets(line, sizeof line, scan) != nullptr;
  pclose(scan);
  const std::string text = read ? line : "";
  const size_t key = text.find(" ssh-ed25519 ");
  return key == std::string::npos ? std::string() : text.substr(key + 1);
}

// Reads from a raw connection until the far end closes it; true if it did
// within timeoutMs.
bool closedByHost(int socket, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char bytes[512];
  while (Clock::now() < deadline) {
    const ssize_t n = recv(socket, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0 && errno != EAGAIN) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void send(int socket, const std::string& text) { (void)!::send(socket, text.data(), text.size(), MSG_NOSIGNAL); }

struct CharsetCase {
  const char* what;
  std::string term;
  bool pty;
  std::string charset;
  bool utf8;
  std::string logged;
};

// One caller plays a game on a host of its own, then quits from the menu.
void playInCharset(const CharsetCase& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  SshHost ssh(dir.path, 2, {c.charset});
  ASSERT_GT(ssh.port, 0) << ssh.host.log();
  SshClient client;
  ASSERT_TRUE(client.start(ssh.port, {"Night Owl", c.term, c.pty}));
  std::string why;
  ASSERT_TRUE(playGame(client, 1, why)) << why << "\n" << ssh.host.log();
  // The table's rows follow its prompt, and the door drops keys typed
  // before it waits: 3 goes again until it has left the table and then the
  // menu.
  EXPECT_TRUE(client.waitFor("NIGHT OWL", kStepMs));
  bool thanked = false;
  for (int tries = 0; tries < 20 && !thanked; ++tries) {
    client.type("3");
    thanked = client.waitFor("Thank you for playing", 1000);
  }
  EXPECT_TRUE(thanked) << ssh.host.log();
  EXPECT_EQ(client.waitExit(kStepMs), 0);  // the door's exit code, through the channel

  EXPECT_EQ(readScores(dir.path + "/SCORES.DAT")["NIGHT OWL"], 1);
  const bool utf8Corner = client.received.find(kFrameCornerUtf8) != std::string::npos;
  const bool cp437Corner = client.received.find(kFrameCornerCp437) != std::string::npos;
  EXPECT_EQ(utf8Corner, c.utf8);
  EXPECT_EQ(cp437Corner, !c.utf8);
  EXPECT_NE(ssh.host.log().find(c.logged), std::string::npos) << ssh.host.log();
  EXPECT_NE(ssh.host.log().find("plays as \"Night Owl\""), std::string::npos) << ssh.host.log();
}

}  // namespace

// The pty request's TERM picks the character set under --charset=auto; no
// pty takes CP437; an explicit --charset wins over TERM. The callers play
// at once, each on a host of its own.
TEST(SshCallers, PlayAGameToTheScoreTableInTheirTerminalsCharacterSet) {
  const std::vector<CharsetCase> cases = {
      {"xterm", "xterm", true, "--charset=auto", true, "ssh terminal \"xterm\" 80x25, UTF-8: terminal type"},
      {"ansi", "ansi", true, "--charset=auto", false, "ssh terminal \"ansi\" 80x25, CP437: terminal type"},
      {"no pty", "xterm", false, "--charset=auto", false, "ssh without a pty, CP437: the terminal named no type"},
      {"explicit utf8", "ansi", true, "--charset=utf8", true, "ssh terminal \"ansi\" 80x25, UTF-8 as --charset says"},
  };
  std::vector<std::thread> callers;
  for (const CharsetCase& c : cases) callers.emplace_back(playInCharset, std::cref(c));
  for (std::thread& caller : callers) caller.join();
}

// The key is made once, owner-only, and served again after a restart; a
// key file that others may read stops the host at its start.
TEST(SshCallers, HostKeyIsKeptAcrossRestartsAndRefusedWhenOthersCanReadIt) {
  TempDir keys, first, second, third;
  const std::string keyFile = keys.path + "/host_key";
  const std::string keyOption = "--ssh-host-key=" + keyFile;
  std::string before;
  {
    SshHost ssh(first.path, 1, {keyOption});
    ASSERT_GT(ssh.port, 0) << ssh.host.log();
    before = scannedKey(ssh.port);
    EXPECT_NE(ssh.host.log().find("made a new SSH host key in " + keyFile), std::string::npos) << ssh.host.log();
  }
  struct stat st {};
  ASSERT_EQ(stat(keyFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_FALSE(before.empty());
  {
    SshHost ssh(second.path, 1, {keyOption});
    ASSERT_GT(ssh.port, 0) << ssh.host.log();
    EXPECT_EQ(scannedKey(ssh.port), before);
    EXPECT_EQ(ssh.host.log().find("made a new SSH host key"), std::string::npos) << ssh.host.log();
  }

  ASSERT_EQ(chmod(keyFile.c_str(), 0640), 0);
  SshHost refused(third.path, 1, {keyOption});
  EXPECT_EQ(refused.port, 0);
  const int status = refused.host.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
  EXPECT_NE(refused.host.log().find(keyFile + ": the SSH host key may be read by others (mode 0640)"),
            std::string::npos)
      << refused.host.log();
}

// A junk banner and a broken key exchange are closed at once; a client that
// sends its banner and then nothing is closed at the silence limit, and
// meanwhile another caller plays.
TEST(SshCallers, BadBannerAndStalledKeyExchangeAreLoggedAndHoldUpNoOne) {
  TempDir dir;
  SshHost ssh(dir.path, 4, {"--silence-limit=2", "--per-address=4"});
  ASSERT_GT(ssh.port, 0) << ssh.host.log();

  struct Bad {
    std::string sent, logged;
  };
  const std::vector<Bad> bad = {
      {"GET / HTTP/1.0\r\n\r\n", "refused: no SSH banner"},
      {std::string("SSH-2.0-Broken\r\n\0\0\0\x0c\x0a\x14", 22) + std::string(36, 'x'),
       "refused: SSH key exchange failed ("},
  };
  for (const Bad& client : bad) {
    const int socket = connectLoopback(ssh.port);
    ASSERT_GE(socket, 0);
    send(socket, client.sent);
    EXPECT_TRUE(closedByHost(socket, 5000));
    close(socket);
    EXPECT_TRUE(ssh.host.waitForLog(client.logged)) << ssh.host.log();
  }

  const int stalled = connectLoopback(ssh.port);
  ASSERT_GE(stalled, 0);
  send(stalled, "SSH-2.0-Stalled\r\n");
  SshClient client;
  ASSERT_TRUE(client.start(ssh.port, {}));
  EXPECT_TRUE(client.waitFor("pause", kStepMs));
  EXPECT_TRUE(closedByHost(stalled, 10000));
  close(stalled);
  ASSERT_TRUE(ssh.host.waitForLog("refused: no SSH key exchange within 2 s")) << ssh.host.log();
  const std::string log = ssh.host.log();
  EXPECT_LT(log.find("plays as \"Night Owl\""), log.find("no SSH key exchange within 2 s")) << log;
}

// However the caller goes, the door is gone and the node free within a
// second: the next caller gets it.
TEST(SshCallers, HangUpFreesTheNodeWithinASecond) {
  struct Case {
    const char* what;
    void (*hangUp)(SshClient&);
  };
  const std::vector<Case> cases = {
      {"client killed", [](SshClient& client) { client.kill(); }},
      {"escape ~.", [](SshClient& client) { client.type("\r~."); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SshHost ssh(dir.path, 1, {});
    ASSERT_GT(ssh.port, 0) << ssh.host.log();
    SshClient first;
    ASSERT_TRUE(first.start(ssh.port, {}));
    ASSERT_TRUE(first.waitFor("pause", kStepMs));
    const auto hungUp = Clock::now();
    c.hangUp(first);
    ASSERT_TRUE(ssh.host.waitForLog("node 1: call from 127.0.0.1"));
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - hungUp).count(), 1000);

    SshClient next;
    ASSERT_TRUE(next.start(ssh.port, {"Next Caller"}));
    EXPECT_TRUE(next.waitFor("pause", kStepMs)) << ssh.host.log();
  }
}

TEST(SshCallers, NameThatBreaksTheRulesCannotPlay) {
  for (const std::string& name : {std::string("Night#Owl"), std::string(31, 'a')}) {
    SCOPED_TRACE(name);
    TempDir dir;
    SshHost ssh(dir.path, 1, {});
    ASSERT_GT(ssh.port, 0) << ssh.host.log();
    SshClient client;
    ASSERT_TRUE(client.start(ssh.port, {name}));
    EXPECT_TRUE(client.waitFor("That name cannot play here.", kStepMs)) << client.received;
    client.waitExit(kStepMs);
    const std::string log = ssh.host.log();
    EXPECT_NE(log.find("refused: the name \"" + name + "\" cannot play here"), std::string::npos) << log;
    EXPECT_EQ(log.find("plays as"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/nodes/1"));
  }
}

// SIGTERM while an SSH caller plays: the goodbye comes through the channel,
// the door ends and the host with it.
TEST(SshCallers, StopTellsTheCallerThroughTheChannel) {
  TempDir dir;
  SshHost ssh(dir.path, 1, {});
  ASSERT_GT(ssh.port, 0) << ssh.host.log();
  SshClient client;
  ASSERT_TRUE(client.start(ssh.port, {}));
  ASSERT_TRUE(client.waitFor("pause", kStepMs));
  const int status = ssh.host.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(client.waitFor("The game host is closing. Goodbye.", kStepMs)) << client.received;
  client.waitExit(kStepMs);
  EXPECT_NE(ssh.host.log().find("node 1: call from 127.0.0.1"), std::string::npos) << ssh.host.log();
  EXPECT_EQ(ssh.host.log().find("did not end in time"), std::string::npos) << ssh.host.log();
}
