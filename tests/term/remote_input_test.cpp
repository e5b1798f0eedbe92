// Key input on a remote call: caller bytes, the carrier watch, the timed
// receive and the ANSI query.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/door_info.h"
#include "host/pc/clock.h"
#include "host/pc/console.h"
#include "host/dos/process.h"
#include "serial/com_port.h"
#include "support/scenario.h"
#include "term/door_window.h"
#include "term/key_input.h"
#include "term/key_watch.h"

namespace {

constexpr const char* kCarrierMessage = "Loss of Carrier Detected!  Returning to BBS!";

void remoteCall(int32_t baud) {
  doorWindow();
  doorInfo.baudRate = baud;
  doorInfo.comPort = 1;
  comOpen(1);
  comConfigure(baud, 8, 0, 1);
}

void readKeysForever() {
  remoteCall(38400);
  for (;;) scenarioReport(std::string(1, doorReadKey()));
}

TEST(RemoteReadKey, LocalKeyComesBeforeTheCallersByte) {
  Scenario s;
  s.entry = readKeysForever;
  s.keys = {{1000, "L"}};
  s.caller = {{1000, "R"}, {2000, "S"}};
  s.limitMs = 10'000;
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report.substr(0, 3), "LRS");
}

TEST(RemoteReadKey, NoCarrierEndsTheWaitBeforeAnyInput) {
  Scenario s;
  s.entry = readKeysForever;
  s.keys = {{0, "L"}};
  s.caller = {{0, "R"}};
  s.carrierDropAtMs = 0;
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.screen.text(1, 44, 22), kCarrierMessage);
  EXPECT_LT(r.endMs, 500);  // no pause
}

TEST(RemoteReadKey, CarrierLostDuringAWaitEndsItAtOnce) {
  Scenario s;
  s.entry = readKeysForever;
  s.carrierDropAtMs = 5000;
  s.keys = {{60'000, "k"}};
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "");
  EXPECT_TRUE(r.screen.contains(kCarrierMessage));
  EXPECT_GE(r.endMs, 5000);
  EXPECT_LT(r.endMs, 6000);
}

// A loop that waits for a key or the clock and tests the carrier on every
// pass besides: that test is no poll of its own, so it costs the loop no
// idle wait, while a plain read of the modem status, repeated, is one.
TEST(RemoteReadKey, TheCarrierTestOfAPassIsNoPollOfItsOwn) {
  Scenario s;
  s.entry = [] {
    remoteCall(38400);
    comCarrier();
    int64_t start = virtualPcMilliseconds();
    for (int i = 0; i < 100; ++i) carrierPresent();
    scenarioReport(std::to_string(virtualPcMilliseconds() - start));
    start = virtualPcMilliseconds();
    for (int i = 0; i < 100; ++i) comCarrier();
    scenarioReport(" " + std::to_string(virtualPcMilliseconds() - start));
  };
  const ScenarioResult r = runScenario(s);
  int testsMs = -1, readsMs = -1;
  ASSERT_EQ(std::sscanf(r.report.c_str(), "%d %d", &testsMs, &readsMs), 2) << r.report;
  EXPECT_EQ(testsMs, 0);
  EXPECT_GE(readsMs, 99);  // all but the first read found the status as before
}

TEST(WaitRemoteByte, ByteTimeoutAndCarrier) {
  Scenario s;
  s.caller = {{500, "z"}};
  s.carrierDropAtMs = 20'000;
  s.entry = [] {
    remoteCall(38400);
    std::string seen = std::to_string(waitRemoteByte(2));  // the z
    const int64_t start = clockTicks();
    seen += " " + std::to_string(waitRemoteByte(0));
    seen += " " + std::to_string(static_cast<uint16_t>(clockTicks() - start));
    seen += " " + std::to_string(waitRemoteByte(1));
    scenarioReport(seen);
    waitRemoteByte(100);  // the carrier drops meanwhile
    scenarioReport(" not ended");
  };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, "122 -1 1 -1");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_GE(r.endMs, 20'000);
  EXPECT_LT(r.endMs, 21'000);
  EXPECT_EQ(r.screen.row(1), std::string(80, ' '));  // ended without a message
}

struct AnsiCase {
  const char* name;
  int32_t baud;
  std::vector<ScheduledInput> caller;
  bool ansi;
  int64_t minEndMs, maxEndMs;
  std::string leftInRing;
};

void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }

class DetectAnsiRemote : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(DetectAnsiRemote, AnswersAndWaits) {
  const AnsiCase& c = GetParam();
  Scenario s;
  s.caller = c.caller;
  s.entry = [baud = c.baud] {
    remoteCall(baud);
    std::string seen = detectAnsi() ? "ansi:" : "plain:";
    while (comCharReady()) seen += static_cast<char>(comReadByte());
    scenarioReport(seen);
    halt(0);
  };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.report, std::string(c.ansi ? "ansi:" : "plain:") + c.leftInRing);
  EXPECT_EQ(r.sentToCaller, "\x1b[6n\b \b\b \b\b \b\b \b");
  EXPECT_GE(r.endMs, c.minEndMs);
  EXPECT_LT(r.endMs, c.maxEndMs);
  EXPECT_EQ(r.screen.row(1), std::string(80, ' '));  // the query drew nothing locally
}

const AnsiCase kAnsiCases[] = {
    {"ReportSwallowed", 38400, {{0, "stale"}, {300, "\x1b[12;40R"}}, true, 1300, 1500, ""},
    {"OtherReplyIsPlainAndStays", 38400, {{300, "x[1;1R"}}, false, 300, 400, "[1;1R"},
    {"NoReplyAt2400WaitsAboutThreeSeconds", 2400, {}, false, 2800, 3100, ""},
    {"NoReplyAt1200WaitsAboutSixSeconds", 1200, {}, false, 5700, 6100, ""},
};

INSTANTIATE_TEST_SUITE_P(Remote, DetectAnsiRemote, ::testing::ValuesIn(kAnsiCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
