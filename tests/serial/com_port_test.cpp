// The driver at register level: a recording device stands in for the chip
// where the exact writes matter; the 16550A model and a fake line where the
// interrupt path matters.
#include "serial/com_port.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/door_info.h"
#include "support/fake_line.h"
#include "host/pc/ports.h"
#include "host/pc/pic.h"
#include "host/pc/serial_ports.h"

namespace {

constexpr uint16_t kLineControl = 3, kModemControl = 4;

// A chip that answers with fixed status and remembers every write.
struct RecordingChip {
  // The fixed answers of an idle chip with a caller: no interrupt pending at offset 2, transmitter
  // empty (0x60) at 5, and carrier, DSR and CTS on (0xB0) at 6.
  uint8_t reg[8] = {0, 0, 0x01, 0, 0, 0x60, 0xB0, 0};
  std::vector<std::pair<int, int>> writes;
  int reads = 0;
  static uint8_t read(void* c, uint16_t offset) {
    auto* chip = static_cast<RecordingChip*>(c);
    ++chip->reads;
    return chip->reg[offset];
  }
  static void write(void* c, uint16_t offset, uint8_t value) {
    auto* chip = static_cast<RecordingChip*>(c);
    chip->writes.emplace_back(offset, value);
    // Offsets 0 and 2 are different registers when read and when written, so a write there must
    // not change what is read: FIFO control 0xC1 would come back as an interrupt cause. The
    // divisor latch is not modelled, so a divisor's high byte also lands in reg[1].
    if (offset != 0 && offset != 2) chip->reg[offset] = value;
  }
};

// A recognisable earlier owner of a vector, to show that closing the port puts it back.
void noHandler() {}

// A closed port, a fresh door record, and the vectors and 8259s as at boot.
struct FreshComTest : ::testing::Test {
  // Tests that loop over cases also call this directly, to start each case from the same state.
  void SetUp() override {
    comPort = ComPort{};
    doorInfo = DoorInfo{};
    vectorsReset();
    picReset();
  }
  // Runs while the members of the derived fixtures, such as the chip, still exist, so closing can
  // still write to them.
  void TearDown() override { comClose(); }
};

struct DriverTest : FreshComTest {
  RecordingChip chip;
  void openOnChip(int port, uint16_t base) {
    attachPortDevice(base, 8, PortDevice{RecordingChip::read, RecordingChip::write, &chip});
    comOpen(port);
    ASSERT_TRUE(comPort.isOpen);
    // Forgets the writes made by opening, so a test sees only those of the call it makes.
    chip.writes.clear();
  }
};

TEST_F(DriverTest, SpeedProgramsTheDivisorLatch) {
  openOnChip(1, 0x3F8);
  // The divisor is 115200 / speed without its fraction: 33600 gives 3.43, so 3. At 230400 the
  // quotient is below 1 and the divisor stays at 1, never 0.
  const std::pair<int32_t, int> cases[] = {{2400, 48},  {9600, 12}, {19200, 6}, {115200, 1},
                                           {300, 384},  {33600, 3}, {14400, 8}, {230400, 1}};
  for (auto [speed, divisor] : cases) {
    SCOPED_TRACE(speed);
    chip.reg[kLineControl] = 0x03;
    chip.writes.clear();
    comSetSpeed(speed);
    // Bit 0x80 of line control opens the latch, the low and high bytes follow, and the old value
    // closes it again. For 300 the divisor 384 is 0x180, so the bytes are 0x80 and 0x01.
    std::vector<std::pair<int, int>> expected = {
        {3, 0x83}, {0, divisor & 0xFF}, {1, divisor >> 8}, {3, 0x03}};
    EXPECT_EQ(chip.writes, expected);
  }
  chip.writes.clear();
  comSetSpeed(0);
  EXPECT_TRUE(chip.writes.empty());
}

TEST_F(DriverTest, LineFormatWritesTheLineControlRegisterOrNothing) {
  openOnChip(1, 0x3F8);
  struct Case {
    int dataBits, parity, stopBits, value;
  };
  // The value is the data bits less 5, plus 0x04 for two stop bits, 0x08 for parity and 0x10 more
  // if it is even. So 7,1,1 gives 0x02 + 0x18 = 0x1A. A value of -1 marks a format that must write
  // nothing.
  const Case cases[] = {{8, 0, 1, 0x03}, {7, 1, 1, 0x1A}, {7, 2, 1, 0x0A}, {8, 0, 2, 0x07}, {5, 0, 1, 0x00},
                        {9, 0, 1, -1},   {8, 3, 1, -1},   {8, 0, 0, -1},   {4, 0, 1, -1},   {8, -1, 1, -1},
                        {8, 0, 3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataBits << "," << c.parity << "," << c.stopBits);
    chip.writes.clear();
    comSetLineFormat(c.dataBits, c.parity, c.stopBits);
    std::vector<std::pair<int, int>> expected;
    if (c.value >= 0) expected.emplace_back(kLineControl, c.value);
    EXPECT_EQ(chip.writes, expected);
  }
  chip.writes.clear();
  comConfigure(9600, 7, 1, 1);
  // Four writes for the speed and one for the format. The format comes last, so the line control
  // value restored after the divisor does not undo it.
  ASSERT_EQ(chip.writes.size(), 5u);
  EXPECT_EQ(chip.writes.back(), std::make_pair(3, 0x1A));
}

TEST_F(DriverTest, OpenSelectsBaseVectorMaskAndController) {
  struct Case {
    int port, irq;
    uint16_t base;
    uint8_t vector, mask;
    uint16_t picBase;
  };
  const Case cases[] = {{1, 0, 0x3F8, 0x0C, 0x10, 0x20}, {2, 0, 0x2F8, 0x0B, 0x08, 0x20},
                        {3, 0, 0x3E8, 0x0C, 0x10, 0x20}, {4, 0, 0x2E8, 0x0B, 0x08, 0x20},
                        {2, 5, 0x2F8, 0x0D, 0x20, 0x20}, {1, 10, 0x3F8, 0x72, 0x04, 0xA0},
                        {3, 15, 0x3E8, 0x77, 0x80, 0xA0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "COM" << c.port << " IRQ " << c.irq);
    SetUp();
    doorInfo.irq = static_cast<int16_t>(c.irq);
    // Every line starts masked on both controllers, so the one bit that opening clears stands out:
    // mask 0x10 leaves 0xEF.
    portOut(0x21, 0xFF);
    portOut(0xA1, 0xFF);
    setVector(c.vector, noHandler);
    RecordingChip fresh;
    chip = fresh;
    attachPortDevice(c.base, 8, PortDevice{RecordingChip::read, RecordingChip::write, &chip});
    comOpen(c.port);
    EXPECT_EQ(comPort.base, c.base);
    EXPECT_EQ(comPort.vector, c.vector);
    EXPECT_EQ(comPort.picMask, c.mask);
    EXPECT_EQ(comPort.picBase, c.picBase);
    EXPECT_EQ(comPort.secondController, c.picBase == 0xA0);
    EXPECT_EQ(getVector(c.vector), comReceiveInterrupt);
    uint16_t other = c.picBase == 0x20 ? 0xA1 : 0x21;
    EXPECT_EQ(portIn(c.picBase + 1), 0xFF & ~c.mask);
    EXPECT_EQ(portIn(other), 0xFF);  // only the IRQ's own controller changes
    // 0x0B is DTR, RTS and OUT2. On a PC, OUT2 connects the chip's interrupt output to the
    // controller, so without it no byte would be announced.
    EXPECT_EQ(chip.reg[kModemControl], 0x0B);
    EXPECT_EQ(chip.reg[1], 0x01);
    EXPECT_EQ(chip.writes.back(), std::make_pair(2, 0xC1));

    comClose();
    EXPECT_EQ(chip.reg[kModemControl], 0x01);  // DTR stays on, OUT2 and RTS off
    EXPECT_EQ(chip.reg[1], 0x00);
    EXPECT_EQ(portIn(c.picBase + 1), 0xFF);
    EXPECT_EQ(getVector(c.vector), noHandler);
    size_t writes = chip.writes.size();
    comClose();
    EXPECT_EQ(chip.writes.size(), writes);  // a second close does nothing
  }
}

TEST_F(DriverTest, WithoutAnOpenPortNothingTouchesTheHardware) {
  attachPortDevice(0x3F8, 8, PortDevice{RecordingChip::read, RecordingChip::write, &chip});
  for (int port : {0, 5, -1}) comOpen(port);
  EXPECT_FALSE(comPort.isOpen);
  comConfigure(9600, 8, 0, 1);
  comSend("hello");
  EXPECT_FALSE(comCharReady());
  EXPECT_EQ(comReadByte(), 0xFF);
  // With no port open the carrier counts as present, so code that polls it for a hang-up sees
  // none.
  EXPECT_TRUE(comCarrier());
  comClose();
  // Reads are counted too, since on a real chip merely reading a register can clear a pending
  // state.
  EXPECT_EQ(chip.reads, 0);
  EXPECT_TRUE(chip.writes.empty());
}

// The interrupt path through the 16550A model and the 8259s.
struct InterruptTest : FreshComTest {
  FakeLine* line = nullptr;
  void openOn(int port, int irq) {
    auto fake = std::make_unique<FakeLine>();
    line = fake.get();
    serialPortConnect(port, std::move(fake), irq);
    // The usual line of a port, 4 for odd numbers and 3 for even, is passed as 0, so those tests
    // take the default path. Port 2 with IRQ 5 passes 5.
    doorInfo.irq = static_cast<int16_t>(irq == (port % 2 ? 4 : 3) ? 0 : irq);
    comOpen(port);
    comConfigure(19200, 8, 0, 1);
  }
  std::string takeAll() {
    std::string got;
    while (comCharReady()) got += static_cast<char>(comReadByte());
    return got;
  }
  // One round need not take every byte, so rounds repeat until the line is empty, with 200 as a
  // bound against a hang. The last call serves bytes that have left the line but still wait in the
  // chip.
  void arrive(const std::string& bytes) {
    line->arrive(bytes);
    for (int i = 0; i < 200 && !line->arriving.empty(); ++i) deliverInterrupts();
    deliverInterrupts();
  }
};

// In-service bits of both controllers, as seen at every host call inside
// an interrupt handler (where the flag is clear, so looking cannot deliver).
std::vector<std::pair<int, int>> inService;
// The pump stays registered after its test, so this flag limits the tracing to the stretch that
// needs it.
bool tracing = false;
void traceInService() {
  if (!tracing || irqEnabled()) return;
  // 0x0B makes the next reads of an 8259 return its in-service bits. 0x0A, written below, goes
  // back to the request bits, the selection other code expects.
  portOut(0x20, 0x0B);
  portOut(0xA0, 0x0B);
  inService.emplace_back(portIn(0x20), portIn(0xA0));
  portOut(0x20, 0x0A);
  portOut(0xA0, 0x0A);
}

TEST_F(InterruptTest, Irq10OnCom1EndsEachInterruptAtTheSecondControllerFirst) {
  openOn(1, 10);
  addDevicePump(traceInService);
  inService.clear();
  tracing = true;
  arrive("hi");
  tracing = false;
  EXPECT_EQ(takeAll(), "hi");
  bool slaveEndedFirst = false, masterEndedFirst = false;
  // Both tests use 0x04 for different lines: on the first controller it is IRQ 2, where the second
  // is attached, and on the second it is IRQ 10. First set with second clear is the moment between
  // the two end commands; the reverse must not be seen.
  for (auto [master, slave] : inService) {
    slaveEndedFirst |= (master & 0x04) && !(slave & 0x04);
    masterEndedFirst |= !(master & 0x04) && (slave & 0x04);
  }
  EXPECT_TRUE(slaveEndedFirst);
  EXPECT_FALSE(masterEndedFirst);
  portOut(0x20, 0x0B);
  portOut(0xA0, 0x0B);
  EXPECT_EQ(portIn(0x20), 0);  // both ended
  EXPECT_EQ(portIn(0xA0), 0);
  portOut(0x20, 0x0A);
  portOut(0xA0, 0x0A);
}

TEST_F(InterruptTest, Irq5OnCom2) {
  openOn(2, 5);
  arrive("5x");
  EXPECT_EQ(takeAll(), "5x");
  portOut(0x20, 0x0B);
  EXPECT_EQ(portIn(0x20), 0);  // ended
  portOut(0x20, 0x0A);
}

TEST_F(InterruptTest, XonAndXoffNeverReachTheRing) {
  openOn(1, 4);
  // 0x13 is XOFF and 0x11 is XON. The literals are split because b and c are hex digits and would
  // otherwise become part of the escape before them.
  arrive("a\x13" "b\x11" "c");
  EXPECT_EQ(takeAll(), "abc");
  EXPECT_FALSE(comPort.xoffReceived);
  arrive("\x13");
  EXPECT_TRUE(comPort.xoffReceived);
  EXPECT_FALSE(comCharReady());
}

// A line that lets something happen after a number of services.
struct ReleasingLine : FakeLine {
  int releaseAt = 0;
  std::string release;     // bytes that arrive then
  bool dropCarrier = false;
  int servicesAtSend = -1;
  bool service() override {
    FakeLine::service();
    // The exact match lets the release happen once, as the count of services moves on past it.
    if (services != releaseAt) return true;
    arrive(release);
    if (dropCarrier) up = false;
    return true;
  }
  void send(uint8_t b) override {
    FakeLine::send(b);
    servicesAtSend = services;
  }
};

TEST_F(InterruptTest, XoffHoldsTheSenderUntilXonAnyByteOrCarrierLoss) {
  struct Case {
    const char* name;
    std::string release;
    bool dropCarrier;
    std::string ring;
  };
  // Any byte lifts the hold, but only an ordinary one also reaches the ring. After a lost carrier
  // the held byte is still handed to the line.
  const Case cases[] = {{"XON", "\x11", false, ""}, {"other byte", "k", false, "k"}, {"carrier loss", "", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto releasing = std::make_unique<ReleasingLine>();
    // Kept before the move, which hands the line over and leaves releasing empty.
    ReleasingLine* held = releasing.get();
    serialPortConnect(1, std::move(releasing));
    comOpen(1);
    // arrive() works through this pointer, which openOn would normally set.
    line = held;
    arrive("\x13");
    ASSERT_TRUE(comPort.xoffReceived);
    // Counted from the services already used, so the release falls 40 services into the wait below
    // and not before it.
    held->releaseAt = held->services + 40;
    held->release = c.release;
    held->dropCarrier = c.dropCarrier;
    comSendByte('A');
    EXPECT_EQ(held->sent, "A");
    // The byte left no earlier than the release, which proves that the sender really waited.
    EXPECT_GE(held->servicesAtSend, held->releaseAt);
    EXPECT_EQ(takeAll(), c.ring);
    comClose();
  }
}

TEST_F(InterruptTest, RingWrapsAndDropsBytesWhileItHolds1023) {
  openOn(1, 4);
  std::string first;
  for (int i = 0; i < 1500; ++i) first += static_cast<char>('A' + i % 26);
  arrive(first);
  EXPECT_TRUE(line->arriving.empty());  // the handler kept taking...
  // The ring has 1024 slots and holds 1023 bytes, as a full one must differ from an empty one. Of
  // the 1500 bytes the newest 477 are lost, not the oldest.
  EXPECT_EQ(takeAll(), first.substr(0, 1023));  // ...but kept what fits, in order
  EXPECT_EQ(comReadByte(), 0xFF);
  for (int round = 0; round < 3; ++round) {  // across the wrap from 1023 to 0
    // The first 1023 bytes leave the ring at slot 1023. Rounds of 700 then end at slots 699, 375
    // and 51, so each one crosses the wrap. The marks at both ends show a lost or shifted byte.
    std::string chunk(700, static_cast<char>('0' + round));
    chunk[0] = '<';
    chunk[699] = '>';
    arrive(chunk);
    EXPECT_EQ(takeAll(), chunk);
  }
}

}  // namespace
