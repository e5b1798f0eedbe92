// The program's flow on the virtual PC: version screen, menu, spinner,
// instructions, exit, and the watchdogs that end a call at a prompt.
#include <gtest/gtest.h>

#include <string>

#include "game/game_fixtures.h"
#include "game/spinner.h"
#include "host/pc/console.h"
#include "support/dos_text.h"
#include "term/output.h"

namespace {

// The menu is drawn once the version screen's pause key (at 1 s) is taken;
// the spinner then draws a frame at about every whole second.
constexpr int64_t kMenuUpMs = 1000;

char spinnerAt(const Screen& s) { return s.ch(40, 18); }

bool onlySpinnerShows(const Screen& s) {
  for (int row = 1; row <= 23; ++row)
    for (int x = 1; x <= 80; ++x) {
      bool spinner = row == 18 && x >= 39 && x <= 41;
      if (!spinner && s.ch(x, row) != ' ') return false;
    }
  return s.ch(39, 18) == '(' && s.ch(41, 18) == ')';
}

Scenario dropFileCall(const std::string& port, int baud, int minutes) {
  Scenario s;
  s.args = {"door.cfg"};
  s.files["door.cfg"] = DoorConfig{.dropDir = "node1", .bbsName = "The Test BBS", .sysopName = "The Sysop"}.text("\n");
  s.files["node1/DOOR.SYS"] = DoorSys{.comPort = port, .baudRate = std::to_string(baud), .node = "1",
                                      .userName = "Night Owl", .securityLevel = "10",
                                      .minutesLeft = std::to_string(minutes), .graphics = "GR", .blank = ""}
                                  .text();
  s.keys.push_back({1000, " "});
  return s;
}

TEST(Flow, VersionScreenNamesTheGameAndTheHost) {
  struct Case {
    HostPersona persona;
    const char* hostLine;
  };
  for (Case c : {Case{{HostKind::PlainDos, 0, 0}, "Running under: DOS v0.0"},
                 Case{{HostKind::Windows, 3, 10}, "Running under: Windows v3.10"},
                 Case{{HostKind::Os2, 20, 30}, "Running under: OS/2 v3.0"},
                 Case{{HostKind::DesqView, 0, 0}, "Running under: DesqView v0.0"}}) {
    Scenario s = localLogon();
    s.persona = c.persona;
    s.snapshotsAtMs = {500};
    ScenarioResult r = runScenario(s);
    ASSERT_EQ(r.snapshots.size(), 1u);
    const Screen& shot = r.snapshots[0];
    EXPECT_TRUE(shot.contains(c.hostLine)) << screenText(shot);
    EXPECT_TRUE(shot.contains("Parrotone v1.0.")) << screenText(shot);
    EXPECT_TRUE(shot.contains("Harbor Softlabs"));
    EXPECT_TRUE(shot.contains("Tollbury"));
    EXPECT_TRUE(shot.contains("pause"));
  }
}

TEST(Flow, MenuShowsItsOptionsCentredOnThePanel) {
  Scenario s = localLogon();
  s.snapshotsAtMs = {kMenuUpMs + 500};
  ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 1u);
  const Screen& shot = r.snapshots[0];
  EXPECT_EQ(shot.text(33, 48, 10), "-=OPTIONS MENU=-") << screenText(shot);
  EXPECT_EQ(shot.text(33, 48, 11), std::string(16, '.'));
  EXPECT_EQ(shot.text(30, 52, 13), "(1) Product Information");
  EXPECT_EQ(shot.text(30, 52, 14), "(2) Game Instructions  ");
  EXPECT_EQ(shot.text(30, 52, 15), "(3) Quit To BBS        ");
  EXPECT_EQ(shot.text(30, 52, 16), "(4) Play Parrotone!    ");
  EXPECT_EQ(shot.attr(30, 13), 0x1F);
  EXPECT_EQ(shot.text(39, 41, 18), "(-)");
}

TEST(Flow, OtherKeysLeaveOnlyTheSpinnerAndTwoShowsTheInstructions) {
  Scenario s = localLogon();
  s.keys.push_back({kMenuUpMs + 2500, "5"});
  s.keys.push_back({kMenuUpMs + 5500, "x"});
  s.keys.push_back({kMenuUpMs + 8500, "\r"});
  s.keys.push_back({kMenuUpMs + 11500, "2"});
  s.keys.push_back({kMenuUpMs + 14500, " "});
  s.keys.push_back({kMenuUpMs + 17500, "3"});
  s.snapshotsAtMs = {kMenuUpMs + 4500, kMenuUpMs + 7500, kMenuUpMs + 10500, kMenuUpMs + 13500,
                     kMenuUpMs + 16500};
  ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(onlySpinnerShows(r.snapshots[i])) << screenText(r.snapshots[i]);
  const Screen& instructions = r.snapshots[3];
  EXPECT_EQ(instructions.text(33, 48, 10), "-=INSTRUCTIONS=-") << screenText(instructions);
  EXPECT_TRUE(instructions.contains("The object if the game is to"));
  EXPECT_TRUE(instructions.contains("sure that Numlock is on!"));
  EXPECT_EQ(r.snapshots[4].text(33, 48, 10), "-=OPTIONS MENU=-") << screenText(r.snapshots[4]);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(r.timedOut);
}

TEST(Flow, SpinnerContinuesItsPhaseFromOnePromptToTheNext) {
  // Frames at about 1, 2 and 3 s after the menu shows: -, \ and |. A key
  // during the third ends that prompt; the next one starts with the slash.
  Scenario s = localLogon();
  s.keys.push_back({kMenuUpMs + 2700, "5"});
  s.keys.push_back({kMenuUpMs + 8700, "z"});
  std::string seen;
  for (int second = 0; second < 12; ++second) s.snapshotsAtMs.push_back(kMenuUpMs + 500 + second * 1000);
  ScenarioResult r = runScenario(s);
  for (const Screen& shot : r.snapshots) seen += spinnerAt(shot);
  EXPECT_EQ(seen, "-\\|/-\\|/-\\|/");
}

TEST(Flow, AKeyAlreadyWaitingIsReturnedAtOnceAndWipesTheSpot) {
  Scenario s;
  s.keys.push_back({0, "q"});
  s.entry = [] {
    startLocalCall("night owl");
    doorGotoXY(39, 18);
    doorWrite("XYZ");
    char key = spinnerPrompt(39, 18);
    scenarioReport(std::string(1, key) + std::to_string(spinnerPhase));
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "q0");
  EXPECT_EQ(r.screen.text(39, 41, 18), "   ");
}

TEST(Flow, QuitShowsTheThankYouAndEndsWithCodeZero) {
  Scenario s = localLogon();
  s.keys.push_back({kMenuUpMs + 1500, "3"});
  s.snapshotsAtMs = {kMenuUpMs + 3000};
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(r.timedOut);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_TRUE(r.snapshots[0].contains("Thank you for playing Parrotone v1.0.")) << screenText(r.snapshots[0]);
  // Two seconds on the thank-you screen, then the farewell's own pause.
  EXPECT_GE(r.endMs, kMenuUpMs + 2000 + 2000);
}

TEST(Flow, ProductInformationNamesBothMakers) {
  Scenario s = localLogon();
  s.keys.push_back({kMenuUpMs + 1500, "1"});
  s.snapshotsAtMs = {kMenuUpMs + 3500};
  ScenarioResult r = runScenario(s);
  ASSERT_EQ(r.snapshots.size(), 1u);
  const Screen& shot = r.snapshots[0];
  EXPECT_EQ(shot.text(35, 46, 10), "-=TOLLBURY=-") << screenText(shot);
  EXPECT_EQ(shot.text(35, 46, 11), std::string(12, '.'));
  EXPECT_EQ(shot.text(34, 48, 15), "Harbor Softlabs");
  EXPECT_EQ(shot.text(34, 48, 16), std::string(15, '.'));
}

// A caller who walks away or hangs up at a spinner prompt no longer leaves
// the door turning for ever.
TEST(Flow, IdleCallerAtTheMenuIsLetGoAfterThreeMinutes) {
  Scenario s = localLogon();
  ScenarioResult r = runScenario(s);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.screen.contains("Keyboard input time has expired!")) << screenText(r.screen);
  EXPECT_GE(r.endMs, kMenuUpMs + 180000);
  EXPECT_LT(r.endMs, kMenuUpMs + 200000);
}

TEST(Flow, KeysAtTheMenuRestartTheIdleCount) {
  Scenario s = localLogon();
  s.keys.push_back({kMenuUpMs + 150000, "5"});
  ScenarioResult r = runScenario(s);
  EXPECT_TRUE(r.screen.contains("Keyboard input time has expired!"));
  EXPECT_GE(r.endMs, kMenuUpMs + 150000 + 180000);
}

TEST(Flow, CallerWhoseTimeIsUsedUpAtTheMenuIsLetGo) {
  Scenario s = dropFileCall("COM0:", 0, 1);
  ScenarioResult r = runScenario(s);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.screen.contains("Sorry, your time has expired!")) << screenText(r.screen);
  EXPECT_LT(r.endMs, 180000);
}

// What the door writes between two waits leaves in one write: the whole
// version screen, up to its pause prompt, and then the erased prompt and
// the menu after the key.
TEST(Flow, TheVersionScreenLeavesInOneWrite) {
  Scenario s = dropFileCall("COM1:", 38400, 60);
  s.limitMs = kMenuUpMs + 20000;  // the menu's spinner waits, a step a second
  ScenarioResult r = runScenario(s);
  ASSERT_GE(r.writes.size(), 3u);
  const std::string screen = r.sentToCaller.substr(0, static_cast<size_t>(r.writes[0]));
  EXPECT_NE(screen.find("Harbor Softlabs"), std::string::npos);
  EXPECT_EQ(screen.substr(screen.size() - 17), "pause \x1b[0;37;40m=");
  EXPECT_EQ(r.sentToCaller.substr(screen.size(), 1), "\r") << "the erase after the key starts the next write";
}

TEST(Flow, CarrierLostAtTheMenuEndsTheCall) {
  Scenario s = dropFileCall("COM1:", 19200, 60);
  s.keys.clear();
  s.caller.push_back({1000, " "});
  s.carrierDropAtMs = kMenuUpMs + 5000;
  ScenarioResult r = runScenario(s);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.screen.contains("Loss of Carrier Detected!  Returning to BBS!")) << screenText(r.screen);
  EXPECT_LT(r.endMs, kMenuUpMs + 10000);
}

// A caller whose drop file says no ANSI is asked before the first screen:
// a terminal that answers plays in ANSI; one that does not is told in one
// plain line and the door goes back to the BBS. A caller with ANSI is not
// asked.
TEST(Flow, ACallerWithoutAnsiIsAskedForItBeforeTheFirstScreen) {
  const std::string query = "\x1b[6n";
  const std::string refusal = "Parrotone needs an ANSI terminal. Returning to the BBS.";
  const struct Case {
    const char* name;
    const char* graphics;
    std::string reply;  // from the caller at 300 ms; "" for none
    bool asked, plays;
  } cases[] = {
      {"the terminal answers", "NG", "\x1b[5;1R", true, true},
      {"no answer", "NG", "", true, false},
      {"an answer without ESC", "NG", "5;1R", true, false},
      {"ANSI in the drop file", "GR", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s = dropFileCall("COM1:", 19200, 60);
    s.files["node1/DOOR.SYS"] = DoorSys{.comPort = "COM1:", .baudRate = "19200", .node = "1",
                                        .userName = "Night Owl", .minutesLeft = "60", .graphics = c.graphics,
                                        .blank = "0"}
                                    .text();
    s.keys.clear();
    if (!c.reply.empty()) s.caller.push_back({300, c.reply});
    s.caller.push_back({4000, " "});  // the version screen's pause
    s.caller.push_back({6000, "3"});  // quit at the menu
    const ScenarioResult r = runScenario(s);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    const std::string& sent = r.sentToCaller;
    EXPECT_EQ(sent.find(query) != std::string::npos, c.asked);
    if (c.plays) {
      EXPECT_EQ(sent.find(refusal), std::string::npos);
      EXPECT_NE(sent.find("\x1b[0;1;36;40mParrotone"), std::string::npos) << "the title in colour";
      EXPECT_NE(sent.find("\x1b[18;39H"), std::string::npos) << "the menu's spinner positioned";
      EXPECT_NE(sent.find("Thank you for playing"), std::string::npos);
      EXPECT_GE(r.endMs, 6000);
    } else {
      // The query and its erasing, then the one line and the farewell.
      const size_t told = sent.find(refusal);
      ASSERT_NE(told, std::string::npos) << sent;
      EXPECT_EQ(sent.substr(0, told), query + "\b \b\b \b\b \b\b \b");
      EXPECT_EQ(sent.substr(told), refusal + "\r\n") << "nothing after the one line";
      EXPECT_EQ(sent.find("Parrotone v1.0"), std::string::npos);
      EXPECT_TRUE(r.screen.contains(refusal)) << screenText(r.screen);
      EXPECT_LT(r.endMs, 4000 + 2000) << "back to the BBS before the caller's keys";
    }
  }
}

}  // namespace
