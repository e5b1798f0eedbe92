// A remote call on the virtual PC: the door set up from a DOOR.SYS that
// names COM1, a caller on the virtual line.
#include <gtest/gtest.h>

#include <string>

#include "door/startup.h"
#include "host/clock.h"
#include "support/scenario.h"
#include "term/key_input.h"
#include "term/output.h"

namespace {

std::string lines(std::initializer_list<std::string> items) {
  std::string text;
  for (const std::string& item : items) text += item + "\r\n";
  return text;
}

Scenario remoteCall() {
  Scenario s;
  s.args = {"door.cfg"};
  s.files["door.cfg"] = lines({"GAP", "NODE1", "Night Owl BBS", "Pat Sysop", "0"});
  s.files["NODE1/DOOR.SYS"] =
      lines({"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "John Smith", "Springfield, IL",
             "217-555-0101", "217-555-0199", "PASSWORD", "110", "42", "12/20/26", "3600", "45", "GR",
             "25", "Y", "1,2,3", "7", "12/31/99", "0", "0", "0", "0", "0", "C:\\FILES\\", "Z", "0", "0",
             "0", "Johnny", "00:05", "Y"});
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
