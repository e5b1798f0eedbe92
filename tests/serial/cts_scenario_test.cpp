// Sending while the caller's side takes nothing, on the virtual PC where
// the send budget of 2160 clock ticks passes in virtual time.
#include <gtest/gtest.h>

#include "host/pc/clock.h"
#include "serial/com_port.h"
#include "support/scenario.h"

namespace {

TEST(CtsScenario, EachByteWaitsItsBudgetAndIsDroppedWhileReceptionGoesOn) {
  Scenario s;
  s.ctsLow = true;
  s.caller = {{5'000, "hel"}, {150'000, "lo"}};
  s.entry = [] {
    comOpen(1);
    comConfigure(9600, 8, 0, 1);
    uint16_t start = clockTicks();
    comSendByte('X');
    uint16_t afterFirst = clockTicks();
    comSendByte('Y');
    uint16_t afterSecond = clockTicks();
    std::string ring;
    while (comCharReady()) ring += static_cast<char>(comReadByte());
    scenarioReport(std::to_string(uint16_t(afterFirst - start)) + " " +
                   std::to_string(uint16_t(afterSecond - afterFirst)) + " " + ring);
  };
  ScenarioResult r = runScenario(s);
  ASSERT_FALSE(r.crashed || r.timedOut) << r.report;
  EXPECT_EQ(r.report, "2160 2160 hello");
  EXPECT_EQ(r.sentToCaller, "");
}

}  // namespace
