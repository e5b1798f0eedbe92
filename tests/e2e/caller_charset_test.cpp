// The character set each caller's terminal gets when nobody names one: the
// game host and the door's own listen: line ask a telnet terminal its type.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/door_session.h"
#include "e2e/game_host_process.h"
#include "e2e/telnet_caller.h"
#include "support/door_process.h"
#include "support/dos_text.h"

namespace {

// The top left corner of the menu's frame, in each character set.
const std::string kCornerCp437 = "\xC9";
const std::string kCornerUtf8 = "\xE2\x95\x94";
// The menu's first option line, where the door draws it.
const std::string kMenu = "\x1B[16;30H(";

bool pumpUntil(TelnetCaller& caller, const std::string& text) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!caller.screenContains(text) && caller.received().find(text) == std::string::npos)
    if (Clock::now() >= deadline || !caller.pump(msUntil(deadline))) return false;
  return true;
}

// A client that speaks no telnet at all: it types its name and reads what
// comes until the menu's title.
std::string silentClientToTheMenu(int port) {
  const int fd = connectLoopback(port);
  std::string received;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  bool named = false, paused = false;
  while (fd >= 0 && received.find(kMenu) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, msUntil(deadline)) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
    if (!named && received.find("What is your name? ") != std::string::npos) {
      (void)!write(fd, "Quiet Client\r\n", 14);
      named = true;
    }
    if (!paused && received.find("pause") != std::string::npos) {
      (void)!write(fd, "\r", 1);
      paused = true;
    }
  }
  if (fd >= 0) close(fd);
  return received;
}

TEST(CallerCharset, TheHostGivesEachTelnetTerminalTheCharacterSetOfItsType) {
  TempDir dir;
  GameHost host(dir.path, 4, {"--per-address=4"});
  ASSERT_GT(host.port(), 0);
  struct Case {
    const char* type;  // empty: refuses to name one
    const std::string& corner;
    const char* logged;
  } cases[] = {
      {"XTERM", kCornerUtf8, "plays as \"Xterm Caller\", UTF-8: terminal type \"XTERM\" is a Unix terminal"},
      {"SYNCTERM", kCornerCp437, "plays as \"Syncterm Caller\", CP437: terminal type \"SYNCTERM\" is a BBS terminal"},
      {"", kCornerCp437, "plays as \"Refusing Caller\", CP437: the terminal named no type within 1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TelnetCaller caller(c.type);
    ASSERT_TRUE(caller.connect(host.port()));
    ASSERT_TRUE(pumpUntil(caller, "What is your name?"));
    const std::string name = std::string(*c.type ? (c.type[0] == 'X' ? "Xterm" : "Syncterm") : "Refusing") + " Caller";
    caller.type(name + "\r\n");
    ASSERT_TRUE(pumpUntil(caller, "= pause ="));
    caller.type("\r");
    ASSERT_TRUE(pumpUntil(caller, "-=OPTIONS MENU=-"));
    EXPECT_NE(caller.received().find(c.corner), std::string::npos);
    EXPECT_EQ(caller.received().find(&c.corner == &kCornerUtf8 ? kCornerCp437 : kCornerUtf8), std::string::npos);
    EXPECT_TRUE(host.waitForLog(c.logged)) << host.log();
  }
  const std::string silent = silentClientToTheMenu(host.port());
  EXPECT_NE(silent.find(kCornerCp437), std::string::npos);
  EXPECT_EQ(silent.find(kCornerUtf8), std::string::npos);
  EXPECT_TRUE(host.waitForLog("plays as \"Quiet Client\", CP437: the terminal named no type within 1 s")) << host.log();
}

// A character set the host is given wins over the terminal's type.
TEST(CallerCharset, AnExplicitCharacterSetWinsOverTheTerminalsType) {
  TempDir dir;
  GameHost host(dir.path, 2, {"--charset=utf8"});
  ASSERT_GT(host.port(), 0);
  TelnetCaller caller("SYNCTERM");
  ASSERT_TRUE(caller.connect(host.port()));
  ASSERT_TRUE(pumpUntil(caller, "What is your name?"));
  caller.type("Sync Caller\r\n");
  ASSERT_TRUE(pumpUntil(caller, "= pause ="));
  caller.type("\r");
  ASSERT_TRUE(pumpUntil(caller, "-=OPTIONS MENU=-"));
  EXPECT_NE(caller.received().find(kCornerUtf8), std::string::npos);
  EXPECT_TRUE(host.waitForLog("plays as \"Sync Caller\", UTF-8 as --charset says")) << host.log();
}

// The door as the telnet server of its own listen: line asks the same way,
// and its log's call line says what it chose.
TEST(CallerCharset, TheDoorsListenLineAsksTheTerminalItsType) {
  const int port = freeLoopbackPort();
  DoorSession door({{"door.cfg", DoorConfig{}.text()},
                    {"NODE1/DOOR.SYS", DoorSys{.comPort = "COM1:", .baudRate = "38400"}.text()}},
                   {"--com1=listen:" + std::to_string(port), "--log=door.log", "door.cfg"});
  const std::string waiting = "Waiting for a caller on 127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(door.pumpUntil([&] { return door.local.contains(waiting); }, 20000));
  TelnetCaller caller("xterm-256color");
  ASSERT_TRUE(caller.connect(port));
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (caller.received().find("pause") == std::string::npos && Clock::now() < deadline) {
    door.pumpUntil([] { return false; }, 20);
    caller.pump(20);
  }
  EXPECT_NE(caller.received().find("pause"), std::string::npos);
  std::ifstream in(door.dir + "/door.log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("line listen:" + std::to_string(port) + " from 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find(", UTF-8: terminal type \"xterm-256color\" is a Unix terminal"), std::string::npos) << log;
}

}  // namespace
