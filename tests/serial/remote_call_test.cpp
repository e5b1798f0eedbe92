// A remote call on the virtual PC: the door set up from a DOOR.SYS that
// names COM1, a caller on the virtual line.
#include <gtest/gtest.h>

#include <string>

#include "door/startup.h"
#include "host/pc/clock.h"
#include "support/dos_text.h"
#include "support/scenario.h"
#include "term/key_input.h"
#include "term/output.h"

namespace {

Scenario remoteCall() {
  Scenario s;
  s.args = {"door.cfg"};
  s.files["door.cfg"] = DoorConfig{}.text();
  s.files["NODE1/DOOR.SYS"] = DoorSys{.comPort = "COM1:", .baudRate = "38400"}.text();
  return s;
}

TEST(RemoteCall, KeysComeFromTheCallerAndCarrierLossEndsTheNextWait) {
  Scenario s = remoteCall();
  s.caller = {{2'000, "7"}};
  s.carrierDropAtMs = 3'000;
  s.entry = [] {
    doorInit();
    doorWriteLn("Press a key, caller");
    char key = doorReadKey();
    doorWriteLn(Str255("You pressed ") + key);
    sleepMs(3'000);
    doorReadKey();
    doorWriteLn("never reached");
  };
  ScenarioResult r = runScenario(s);
  ASSERT_FALSE(r.crashed || r.timedOut) << r.report;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.sentToCaller.find("Press a key, caller"), std::string::npos);
  EXPECT_NE(r.sentToCaller.find("You pressed 7"), std::string::npos);
  EXPECT_TRUE(r.screen.contains("Loss of Carrier Detected!  Returning to BBS!"));
  EXPECT_FALSE(r.screen.contains("never reached"));
  // Nothing more reached the line once the carrier was gone: no farewell, no pause.
  EXPECT_EQ(r.sentToCaller.find("Loss of Carrier"), std::string::npos);
  EXPECT_LT(r.endMs, 6'000);
}

}  // namespace
