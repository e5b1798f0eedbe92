// Identifying the multitasking host through its interrupt calls.
#include <gtest/gtest.h>

#include <string>

#include "host/pc/bios.h"
#include "host/dos/multitasker.h"
#include "support/scenario.h"

namespace {

TEST(Multitasker, EachHostIsNamedWithItsVersionAndGivenOneTimeSlice) {
  struct Case {
    HostPersona persona;
    const char* expected;  // kind, version, name, time slices given up
  };
  for (Case c : {Case{{HostKind::PlainDos, 0, 0}, "0 0x0000 DOS 0"},
                 Case{{HostKind::Windows, 3, 10}, "1 0x030a Windows 1"},
                 Case{{HostKind::Os2, 20, 30}, "2 0x021e OS/2 1"},
                 Case{{HostKind::DesqView, 2, 60}, "3 0x0000 DesqView 1"},
                 Case{{HostKind::TopView, 0, 0}, "4 0x0000 TopView 1"}}) {
    Scenario s;
    s.persona = c.persona;
    // The entry captures nothing; its findings come back as one line of text through
    // scenarioReport().
    s.entry = [] {
      detectMultitasker();
      char line[64];
      std::snprintf(line, sizeof line, "%u 0x%04x %s %d", hostKind, hostVersion, hostName.str().c_str(),
                    timeSliceReleases());
      scenarioReport(line);
    };
    EXPECT_EQ(runScenario(s).report, c.expected);
  }
}

}  // namespace
