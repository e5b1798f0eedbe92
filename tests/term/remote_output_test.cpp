// What the caller receives from the output core on a remote call, and that a
// local logon sends nothing.

#include <gtest/gtest.h>

#include <string>

#include "base/door_info.h"
#include "host/pc/console.h"
#include "host/dos/process.h"
#include "serial/com_port.h"
#include "support/scenario.h"
#include "term/output.h"

namespace {

// One row of the table: the output calls to run on a remote call and the exact bytes the caller
// must get. The operations are plain function pointers, so their lambdas can't capture anything.
struct SentCase {
  const char* name;
  bool ansi;
  void (*operations)();
  std::string sent;
};

const SentCase kSentCases[] = {
    {"TextAsItIs", true, [] { doorWrite("a\x01\xfe`1"); }, "a\x01\xfe`1"},
    {"LineEndResetsAndRestoresTheColour", true,
     [] {
       // The line end goes out in 0x07, and the colour in force before it, 0x1F, is sent again
       // after the CR LF.
       doorSetColor(15, 1);
       doorWriteLn("hi");
     },
     "\x1b[0;1;37;44mhi\x1b[0;37;40m\r\n\x1b[0;1;37;44m"},
    {"HighBackgroundIsBlink", true, [] { doorSetColor(12, 8); }, "\x1b[0;5;1;31;40m"},
    {"SameColourIsSentAgain", true,
     [] {
       // The second call changes nothing, yet its sequence is expected too: no colour is dropped
       // as already set.
       doorSetColor(2, 0);
       doorSetColor(2, 0);
     },
     "\x1b[0;32;40m\x1b[0;32;40m"},
    {"GotoRowThenColumn", true, [] { doorGotoXY(1, 23); }, "\x1b[23;1H"},
    {"GotoNegativeHasSign", true, [] { doorGotoXY(-3, 0); }, "\x1b[0;-3H"},
    {"ClearWithAnsiHomesTheCursor", true, [] { doorClearScreen(); }, "\x1b[2J\x1b[H"},
    {"BellOnlyToTheCaller", true, [] { doorBell(); }, "\a"},
    {"AnsiOffSendsNoColourOrCursor", false,
     [] {
       // Colour and cursor calls add no bytes here, the line end is a bare CR LF and the clear
       // becomes a form feed.
       doorSetColor(4, 1);
       doorGotoXY(5, 5);
       doorWriteLn("x");
       doorClearScreen();
     },
     "x\r\n\x0c"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SentCase& c, std::ostream* os) { *os << c.name; }

class SentToCaller : public ::testing::TestWithParam<SentCase> {};

TEST_P(SentToCaller, BytesOnTheLine) {
  Scenario s;
  // Both values are copied into the closure, so the entry doesn't call GetParam() itself while the
  // scenario runs.
  s.entry = [ansi = GetParam().ansi, operations = GetParam().operations] {
    conWindow(1, 1, 80, 23);
    doorInfo.baudRate = 38400;
    doorInfo.comPort = 1;
    doorInfo.ansi = ansi;
    comOpen(1);
    comConfigure(38400, 8, 0, 1);
    const int beeps = conBeepCount();
    operations();
    // Reports the beeps added since the count taken before the operations, and must come before
    // halt ends the program.
    scenarioReport(std::to_string(conBeepCount() - beeps));
    halt(0);
  };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.sentToCaller, GetParam().sent);
  EXPECT_EQ(r.report, "0");  // a remote call never beeps locally
}

INSTANTIATE_TEST_SUITE_P(RemoteCall, SentToCaller, ::testing::ValuesIn(kSentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocalLogon, NothingReachesTheSerialPort) {
  Scenario s;
  s.entry = [] {
    conWindow(1, 1, 80, 23);
    doorInfo.comPort = 1;  // a port named in a drop file does not make a remote call
    // The port is open and configured although baudRate is left alone, so the empty result can't
    // be put down to a closed port.
    comOpen(1);
    comConfigure(38400, 8, 0, 1);
    doorWrite("text");
    doorSetColor(14, 1);
    doorWriteLn("line");
    doorGotoXY(3, 3);
    doorBell();
    doorClearScreen();
    halt(0);
  };
  const ScenarioResult r = runScenario(s);
  EXPECT_EQ(r.sentToCaller, "");
  EXPECT_EQ(r.screen.attr(1, 1), 0x1E);  // the clear took the colour: it happened locally
}

}  // namespace
