// A remote caller on the virtual PC walks through the menus: every screen
// reaches the caller's terminal, and the caller's last screen is the local
// one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/lines/caller_charset.h"
#include "base/cp437_glyphs.h"
#include "support/dos_text.h"
#include "support/scenario.h"
#include "support/terminal_screen.h"

namespace {

std::string utf8Of(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    uint8_t bytes[3];
    int n = callerEncodeUtf8(static_cast<uint8_t>(c), bytes);
    out.append(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
  }
  return out;
}

// The local screen's row as a terminal shows it.
std::string localRow(const Screen& screen, int y) {
  std::string text;
  for (int x = 1; x <= 80; ++x) {
    char glyph[3];
    uint8_t c = static_cast<uint8_t>(screen.ch(x, y));
    text.append(glyph, static_cast<size_t>(c == 0 ? (glyph[0] = ' ', 1) : cp437ToUtf8(c, glyph)));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(EveryScreen, ReachesTheCallerAndTheLastOneMatchesTheLocalScreen) {
  Scenario s;
  s.args = {"door.cfg"};
  s.files["door.cfg"] = DoorConfig{}.text();
  s.files["NODE1/DOOR.SYS"] = DoorSys{.comPort = "COM2:", .baudRate = "19200"}.text();
  s.caller = {{1'000, "\r"}, {5'000, "1"}, {10'000, "\r"}, {15'000, "2"}, {20'000, "\r"}, {25'000, "3"}};
  ScenarioResult r = runScenario(s);
  ASSERT_FALSE(r.crashed || r.timedOut) << r.report;
  EXPECT_EQ(r.exitCode, 0);

  // The caller's screen just before each clear, and at the end.
  TerminalScreen caller(25, 80);  // VT-style: the door homes the cursor after each clear
  std::string sent = utf8Of(r.sentToCaller);
  std::vector<std::string> screens;
  auto capture = [&] {
    std::string text;
    for (int y = 1; y <= 23; ++y) text += caller.row(y) + "\n";
    screens.push_back(text);
  };
  size_t from = 0;
  for (size_t clear = sent.find("\x1b[2J"); clear != std::string::npos; clear = sent.find("\x1b[2J", clear + 1)) {
    caller.feed(sent.data() + from, clear - from);
    capture();
    from = clear;
  }
  caller.feed(sent.data() + from, sent.size() - from);
  capture();

  for (const char* text : {"Parrotone v1.0.", "-=OPTIONS MENU=-", "-=TOLLBURY=-", "-=INSTRUCTIONS=-",
                           "Thank you for playing Parrotone v1.0."}) {
    bool shown = false;
    for (const std::string& screen : screens) shown |= screen.find(text) != std::string::npos;
    EXPECT_TRUE(shown) << text;
  }
  for (int y = 1; y <= 23; ++y) EXPECT_EQ(caller.row(y), localRow(r.screen, y)) << "row " << y;
}

}  // namespace
