/*
 * Runs small program bodies under the scenario runner and checks how they end: the exit code, how
 * often the exit procedure ran and what reached the virtual screen. A test fills a Scenario, hands
 * it to runScenario and judges the ScenarioResult. The body runs in a child process, so it answers
 * through scenarioReport, whose text comes back in report, and not through variables. The
 * ScenarioRunner tests check the runner itself, on which the others rely.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "host/dos/process.h"
#include "support/virtual_pc.h"
#include "support/scenario.h"

namespace {

void noteExit() { scenarioReport("exit;"); }

// One way for a program to end, with the exit code it must give. The entry is a plain function
// pointer, so the lambdas in the table cannot capture.
struct EndCase {
  const char* name;
  void (*entry)();
  int exitCode;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of EndCase.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ProgramEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnd, RunsTheExitProcedureExactlyOnce) {
  Scenario s;
  s.entry = GetParam().entry;
  ScenarioResult r = runScenario(s);
  EXPECT_FALSE(r.crashed) << r.report;
  EXPECT_EQ(r.exitCode, GetParam().exitCode);
  // The exact match covers both failures: no run gives an empty report, a second run gives
  // "exit;exit;".
  EXPECT_EQ(r.report, "exit;");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ProgramEnd,
    ::testing::Values(EndCase{"Return", [] { setExitProcedure(noteExit); }, 0},
                      EndCase{"Halt", [] { setExitProcedure(noteExit); halt(3); }, 3},
                      EndCase{"RuntimeError", [] { setExitProcedure(noteExit); runtimeError(106); }, 106},
                      EndCase{"HaltAfterReplacing",
                              [] {
                                setExitProcedure([] { scenarioReport("first;"); });
                                // Setting a procedure replaces the earlier one and does not chain
                                // to it: "first;" is absent from the expected report.
                                setExitProcedure(noteExit);
                                halt(1);
                              },
                              1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramEnd, HaltInsideTheExitProcedureEndsAtOnce) {
  Scenario s;
  s.entry = [] {
    setExitProcedure([] {
      scenarioReport("before;");
      // The inner halt does not return, so "after;" stays unreported, and its 7 takes the place of
      // the 4 that started the exit.
      halt(7);
      scenarioReport("after;");
    });
    halt(4);
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(r.report, "before;");
}

TEST(ProgramEnd, RuntimeErrorInsideTheExitProcedureDoesNotRerunIt) {
  Scenario s;
  s.entry = [] {
    setExitProcedure([] {
      scenarioReport("exit;");
      runtimeError(101);
    });
    halt(0);
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.report, "exit;");
}

TEST(ProgramEnd, ArgumentsAreTheScenariosFromOne) {
  Scenario s;
  s.args = {"door.cfg", "/L"};
  s.entry = [] {
    // Index 3 is one past the last argument and yields an empty string, which leaves nothing
    // between the last colon and the semicolon.
    scenarioReport(std::to_string(paramCount()) + ":" + paramStr(1).str() + ":" + paramStr(2).str() + ":" +
                   paramStr(3).str() + ";");
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "2:door.cfg:/L:;");
}

TEST(RuntimeError, ReportsAfterTheExitProcedureWithAStableLocation) {
  Scenario s;
  s.entry = [] {
    setExitProcedure([] { conWrite("exit procedure\r\n"); });
    runtimeError(2);
  };
  ScenarioResult first = runScenario(s);
  ScenarioResult second = runScenario(s);
  EXPECT_EQ(first.exitCode, 2);
  EXPECT_EQ(first.screen.text(1, 14, 1), "exit procedure");
  std::string line = first.screen.row(2);
  // The NUL needs the explicit length 2, or the set would hold just the space. On a row of nothing
  // but padding the search gives npos, and npos + 1 is 0, so the whole row is erased.
  line.erase(line.find_last_not_of(std::string(" \0", 2)) + 1);
  EXPECT_TRUE(std::regex_match(line, std::regex("Runtime error 2 at [0-9A-F]{4}:[0-9A-F]{4}\\."))) << line;
  EXPECT_EQ(first.screen.row(2), second.screen.row(2));
  EXPECT_EQ(first.cursorY, 3) << "a line end follows the report";
}

TEST(ScenarioRunner, ReportsAChildThatDiesWithoutHalting) {
  Scenario s;
  s.entry = [] {
    scenarioReport("lost");
    // SIGKILL cannot be caught, so nothing in the child can turn this into an orderly end.
    std::raise(SIGKILL);
  };
  ScenarioResult r = runScenario(s);
  EXPECT_TRUE(r.crashed);
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_NE(r.report.find("signal"), std::string::npos) << r.report;
}

TEST(ScenarioRunner, StopsAtTheVirtualLimit) {
  Scenario s;
  s.limitMs = 3000;
  s.entry = [] {
    for (;;) clockTime();
  };
  ScenarioResult r = runScenario(s);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.crashed);
  EXPECT_GT(r.endMs, 3000);
  EXPECT_LT(r.endMs, 3100);
}

TEST(ScenarioRunner, HandsBackMegabytesSentToTheCaller) {
  Scenario s;
  s.entry = [] {
    // 251 shares no factor with a power of two, so the pattern does not line up with such blocks.
    // The last byte is 8388607 % 251 = 187.
    for (int i = 0; i < 8 << 20; ++i) virtualPcRecordSent(static_cast<uint8_t>(i % 251));
    halt(9);
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.exitCode, 9);
  ASSERT_EQ(r.sentToCaller.size(), 8u << 20);
  EXPECT_EQ(static_cast<uint8_t>(r.sentToCaller[(8 << 20) - 1]), ((8 << 20) - 1) % 251);
}

TEST(ScenarioRunner, HandsBackFilesAndKeepsTheParentUntouched) {
  // Static, so that the captureless entry can reach it. The child changes its own copy to 99 while
  // the parent's stays 0.
  static int parentCounter = 0;
  Scenario s;
  s.files["DATA/IN.TXT"] = "hello";
  s.entry = [] {
    parentCounter = 99;
    scenarioReport(std::to_string(parentCounter));
  };
  ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "99");
  EXPECT_EQ(parentCounter, 0);
  EXPECT_EQ(r.readFile("DATA/IN.TXT"), "hello");
  EXPECT_FALSE(r.fileExists("OTHER.TXT"));
}

}  // namespace
