/*
 * Drives a pair of cascaded interrupt controllers through their ports and request lines, and
 * checks which vector comes out and when. Some tests acknowledge by hand with interrupts disabled;
 * others install handlers and let port accesses or enabling interrupts deliver them. Handlers note
 * their vector in a shared list. The fixture resets the machine, clears that list and opens the
 * masks before each test, and the last tests cover port access itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/pc/bios.h"
#include "host/pc/pic.h"
#include "host/pc/ports.h"
#include "host/pc/power_on.h"

namespace {

// Global because handlers are plain functions with no argument through which a list could be
// passed.
std::vector<int> delivered;

// The vector is a template argument, so each one gets its own function that knows its number.
template <int Vector>
void recordOnly() {
  delivered.push_back(Vector);
}

// Like a device's handler: takes the request away, then ends the interrupt.
template <int Vector>
void recordAndEnd() {
  delivered.push_back(Vector);
  picSetLine(Vector >= 0x70 ? Vector - 0x70 + 8 : Vector - 0x08, false);
  // A slave interrupt is in service on both controllers, so it needs two ends of interrupt.
  if (Vector >= 0x70) portOut(0xA0, 0x20);
  portOut(0x20, 0x20);
}

class Pic : public ::testing::Test {
 protected:
  void SetUp() override {
    machineReset();
    delivered.clear();
    // Everything open on both controllers; the CPU does not take
    // interrupts unless a test enables them.
    portOut(0x21, 0x00);
    portOut(0xA1, 0x00);
    irqDisable();
  }
  void TearDown() override { machineReset(); }
};

TEST_F(Pic, StartsWithThePcBiosMasks) {
  machineReset();
  EXPECT_EQ(portIn(0x21), 0xB8);
  EXPECT_EQ(portIn(0xA1), 0x9D);
}

TEST_F(Pic, MaskedLineIsNotDeliveredUntilUnmasked) {
  portOut(0x21, 0x10);
  picSetLine(4, true);
  EXPECT_EQ(picAcknowledge(), -1);
  portOut(0x21, 0x00);
  EXPECT_EQ(picAcknowledge(), 0x0C);
}

TEST_F(Pic, InServiceBlocksEqualAndLowerPriorityUntilEoi) {
  picSetLine(4, true);
  ASSERT_EQ(picAcknowledge(), 0x0C);
  picSetLine(5, true);
  EXPECT_EQ(picAcknowledge(), -1) << "IRQ 4 still in service";
  picSetLine(3, true);
  EXPECT_EQ(picAcknowledge(), 0x0B) << "higher priority goes first";
  picSetLine(3, false);
  portOut(0x20, 0x20);  // ends IRQ 3
  EXPECT_EQ(picAcknowledge(), -1);
  portOut(0x20, 0x20);  // ends IRQ 4
  EXPECT_EQ(picAcknowledge(), 0x0C) << "level-sensitive: IRQ 4 is still requested";
}

TEST_F(Pic, SlaveRequestsGoThroughTheCascade) {
  picSetLine(10, true);
  portOut(0x21, 0x04);  // cascade masked on the master
  EXPECT_EQ(picAcknowledge(), -1);
  portOut(0x21, 0x00);
  EXPECT_EQ(picAcknowledge(), 0x72);
  picSetLine(10, false);
  picSetLine(3, true);
  EXPECT_EQ(picAcknowledge(), -1) << "the cascade is in service and outranks IRQ 3";
  portOut(0xA0, 0x20);
  EXPECT_EQ(picAcknowledge(), -1) << "the master's end of interrupt is still due";
  portOut(0x20, 0x20);
  EXPECT_EQ(picAcknowledge(), 0x0B);
}

// A card set to IRQ 2 drives the master's cascade line: with nothing from
// the slave, the master gives its own vector for level 2.
TEST_F(Pic, ACardOnIrq2GetsTheMastersVectorForLevel2) {
  picSetLine(2, true);
  EXPECT_EQ(picAcknowledge(), 0x0A);
  picSetLine(2, false);
  portOut(0x20, 0x20);
  EXPECT_EQ(picAcknowledge(), -1);
}

TEST_F(Pic, CommandPortReadsRequestsOrInServiceAsSelected) {
  picSetLine(4, true);
  EXPECT_EQ(portIn(0x20), 0x10);
  picAcknowledge();
  // 0x0B selects the in-service register for later reads and 0x0A the requests. After a reset the
  // requests are read, as the first check shows.
  portOut(0x20, 0x0B);
  EXPECT_EQ(portIn(0x20), 0x10);
  picSetLine(4, false);
  portOut(0x20, 0x0A);
  EXPECT_EQ(portIn(0x20), 0x00);
}

TEST_F(Pic, HostCallsRunHandlersOnlyWithTheFlagSet) {
  setVector(0x0C, recordAndEnd<0x0C>);
  picSetLine(4, true);
  // The port is of no interest; a port access is a point where pending interrupts are delivered.
  portIn(0x3FF);
  EXPECT_TRUE(delivered.empty());
  irqEnable();
  ASSERT_EQ(delivered.size(), 1u);
  // The handler has taken its request away, so another access delivers nothing more.
  portIn(0x3FF);
  EXPECT_EQ(delivered.size(), 1u);
  picSetLine(4, true);
  portIn(0x3FF);
  EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(Pic, HandlerRunsWithTheFlagClearAndWithoutEoiBlocksItsLine) {
  // Starts as true, so finding it false proves that the handler ran and saw the flag clear.
  static bool flagInside = true;
  setVector(0x0B, [] {
    flagInside = irqEnabled();
    delivered.push_back(0x0B);
  });
  picSetLine(3, true);
  irqEnable();
  deliverInterrupts();
  deliverInterrupts();
  EXPECT_FALSE(flagInside);
  EXPECT_TRUE(irqEnabled());
  EXPECT_EQ(delivered.size(), 1u);
  setVector(0x0B, recordAndEnd<0x0B>);
  portOut(0x20, 0x20);
  EXPECT_EQ(delivered.size(), 2u) << "still requested after the end of interrupt";
}

TEST_F(Pic, UnhookedIrqIsMaskedByTheDefaultHandler) {
  InterruptHandler original = getVector(0x0D);
  ASSERT_NE(original, nullptr);
  picSetLine(5, true);
  irqEnable();
  deliverInterrupts();
  // The default handler sets bit 5 of the master's mask. A line that nobody serves would otherwise
  // keep interrupting.
  EXPECT_EQ(portIn(0x21) & 0x20, 0x20);
  EXPECT_EQ(picAcknowledge(), -1);
  setVector(0x0D, recordOnly<0x0D>);
  setVector(0x0D, original);
  EXPECT_EQ(getVector(0x0D), original);
}

TEST(Ports, UnknownPortsReadFfAndTheColourAdapterAnswers) {
  machineReset();
  EXPECT_EQ(portIn(0x300), 0xFF);
  portOut(0x300, 0x12);
  // The two reads must differ in bit 3, so a loop waiting for either state comes to an end.
  uint8_t first = portIn(0x3DA), second = portIn(0x3DA);
  EXPECT_NE(first & 0x08, second & 0x08) << "retrace toggles so waits end";
  portOut(0x3D8, 0x25);
  EXPECT_EQ(biosModeControl, 0x29) << "a direct mode write leaves the BIOS's saved mode alone";
}

struct FakeDevice {
  uint8_t regs[4] = {};
};

TEST(Ports, AttachedDeviceServesItsBlock) {
  // Static, because the port table holds its address and may outlive this function.
  static FakeDevice device;
  attachPortDevice(0x3F8, 4,
                   {[](void* c, uint16_t off) { return static_cast<FakeDevice*>(c)->regs[off]; },
                    [](void* c, uint16_t off, uint8_t v) { static_cast<FakeDevice*>(c)->regs[off] = v; }, &device});
  // 0x3FA is offset 2 in the block from 0x3F8. The block is four ports long, so 0x3FC lies outside
  // it and reads 0xFF.
  portOut(0x3FA, 0x5A);
  EXPECT_EQ(device.regs[2], 0x5A);
  EXPECT_EQ(portIn(0x3FA), 0x5A);
  EXPECT_EQ(portIn(0x3FC), 0xFF);
}

}  // namespace
