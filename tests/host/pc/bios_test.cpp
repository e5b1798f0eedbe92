/*
 * Issues the interrupt calls programs use to find out what system they run under, and checks the
 * registers that come back for several personas. ask() resets the BIOS, sets a persona and gathers
 * the answers in one record, so a test compares fields. Further tests cover time slices, drives
 * and the cursor service.
 */
#include <gtest/gtest.h>

#include "host/pc/bios.h"
#include "host/pc/console.h"

namespace {

// What each detection call answers under a persona.
struct Answers {
  uint16_t dosVersion;     // int 0x21 AH 0x30: AL major, AH minor
  uint16_t windowsAx;      // int 0x2F AX 0x160A
  uint16_t windowsBx;
  uint16_t multitaskerBx;  // int 0x15 AX 0x1022 asked with BX 0
  uint8_t desqDateAl;      // int 0x21 AH 0x2B with the date "DESQ"
};

Answers ask(const HostPersona& persona) {
  biosReset();
  setHostPersona(persona);
  Answers a{};
  Registers r;
  r.ax = 0x3001;
  intr(0x21, r);
  a.dosVersion = r.ax;
  // Cleared before each call, so that an answer cannot be a leftover of the previous one. The
  // 0x1022 call also needs BX to be 0.
  r = {};
  r.ax = 0x160A;
  intr(0x2F, r);
  a.windowsAx = r.ax;
  a.windowsBx = r.bx;
  r = {};
  r.ax = 0x1022;
  intr(0x15, r);
  a.multitaskerBx = r.bx;
  r = {};
  r.ax = 0x2B01;
  // The bytes 44 45 53 51 spell DESQ in ASCII, which is no valid date; plain DOS therefore answers
  // 0xFF.
  r.cx = 0x4445;
  r.dx = 0x5351;
  intr(0x21, r);
  a.desqDateAl = r.al();
  return a;
}

TEST(Bios, PlainDosFailsEveryMultitaskerTest) {
  Answers a = ask({});
  // AL holds the major number 7 and AH the minor 0x0A, which makes DOS 7.10.
  EXPECT_EQ(a.dosVersion, 0x0A07);
  EXPECT_NE(a.windowsAx, 0);
  EXPECT_EQ(a.multitaskerBx, 0);
  EXPECT_EQ(a.desqDateAl, 0xFF);
}

TEST(Bios, Windows31AnswersItsVersion) {
  Answers a = ask({HostKind::Windows, 3, 10});
  EXPECT_EQ(a.windowsAx, 0);
  // The major number 3 is in the high byte and the minor 10, hex 0A, in the low one.
  EXPECT_EQ(a.windowsBx, 0x030A);
  EXPECT_EQ(a.multitaskerBx, 0);
}

TEST(Bios, Os2ReportsDosTwenty) {
  Answers a = ask({HostKind::Os2, 20, 30});
  EXPECT_EQ(a.dosVersion, 30 << 8 | 20);
  EXPECT_NE(a.windowsAx, 0);
}

TEST(Bios, DesqViewAnswersBothItsTestsAndTopViewOnlyTheDate) {
  Answers desq = ask({HostKind::DesqView, 0, 0});
  EXPECT_NE(desq.multitaskerBx, 0);
  EXPECT_NE(desq.desqDateAl, 0xFF);
  Answers top = ask({HostKind::TopView, 0, 0});
  EXPECT_EQ(top.multitaskerBx, 0);
  EXPECT_NE(top.desqDateAl, 0xFF);
  EXPECT_NE(top.windowsAx, 0);
  EXPECT_EQ(top.dosVersion, 0x0A07);
}

TEST(Bios, TimeSliceReleasesAreCounted) {
  biosReset();
  Registers r;
  r.ax = 0x1680;
  intr(0x2F, r);
  r.ax = 0x1000;
  intr(0x15, r);
  r.ax = 0x1022;
  intr(0x15, r);
  // Three calls were made but 0x1022 is a query and does not count; 0x1680 and 0x1000 do.
  EXPECT_EQ(timeSliceReleases(), 2);
}

TEST(Bios, DriveCalls) {
  Registers r;
  r.ax = 0x1900;
  intr(0x21, r);
  // Drives count from 0 for A, so 2 is C. Selecting C below returns a drive count, which must be
  // at least 3 to include it.
  EXPECT_EQ(r.al(), 2);
  r.ax = 0x0E00;
  r.dx = 2;
  intr(0x21, r);
  EXPECT_GE(r.al(), 3);
}

TEST(Bios, VideoServiceReadsAndSetsTheCursor) {
  conWindow(1, 1, 80, 23);
  conGotoXY(10, 5);
  Registers r;
  r.ax = 0x0100;
  r.cx = 0x2000;
  intr(0x10, r);
  EXPECT_EQ(conCursorShape(), 0x2000);
  // Cleared so that 0x2000 in CX can come only from the service, not from the call that set it.
  r = {};
  r.ax = 0x0300;
  intr(0x10, r);
  EXPECT_EQ(r.cx, 0x2000);
  EXPECT_EQ(r.dx, 0x0409) << "row 4, column 9, counted from 0";
}

}  // namespace
