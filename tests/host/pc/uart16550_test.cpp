#include "host/pc/uart16550.h"

#include <gtest/gtest.h>

#include "support/fake_line.h"
#include "host/pc/ports.h"

namespace {

struct UartTest : ::testing::Test {
  FakeLine line;
  Uart16550 uart;
  void SetUp() override { uartAttach(uart, &line, 4); }
  uint8_t in(uint16_t offset) { return uartRead(uart, offset); }
  void out(uint16_t offset, uint8_t value) { uartWrite(uart, offset, value); }
};

TEST_F(UartTest, OpensItsLineAtTheFirstAccessOnly) {
  uartService(uart);
  EXPECT_EQ(line.connects, 0);
  in(5);
  out(7, 1);
  EXPECT_EQ(line.connects, 1);
}

TEST_F(UartTest, DivisorLatchAndLineControlReachTheLine) {
  out(3, 0x83);
  out(0, 0x30);
  out(1, 0x00);
  EXPECT_EQ(in(0), 0x30);
  out(3, 0x03);
  EXPECT_EQ(line.divisor, 0x30);
  EXPECT_EQ(line.lineControl, 0x03);
  EXPECT_EQ(line.sent, "");  // divisor bytes are not sent
  out(0, 'A');
  out(1, 0x01);
  EXPECT_EQ(line.sent, "A");
  EXPECT_EQ(in(1), 0x01);  // interrupt enable, not the divisor
  out(7, 0x5A);
  EXPECT_EQ(in(7), 0x5A);
}

TEST_F(UartTest, FifoTriggerLevelsAndCharacterTimeOut) {
  struct Case {
    uint8_t fifoControl;
    int bytes;
    uint8_t identification;
  };
  const Case cases[] = {
      {0xC1, 13, 0xCC}, {0xC1, 14, 0xC4}, {0x81, 7, 0xCC}, {0x81, 8, 0xC4},
      {0x41, 3, 0xCC},  {0x41, 4, 0xC4},  {0x01, 1, 0xC4}, {0x00, 1, 0x04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "FCR " << int(c.fifoControl) << ", " << c.bytes << " bytes");
    uartAttach(uart, &line, 4);
    line.arriving.clear();
    out(2, c.fifoControl);
    out(1, 0x01);
    line.arrive(std::string(c.bytes, 'x'));
    uartService(uart);
    EXPECT_EQ(in(2), c.identification);
    EXPECT_EQ(in(5) & 0x61, 0x61);
  }
}

TEST_F(UartTest, TakesFromTheLineOnlyAsTheFifoHasRoom) {
  out(2, 0xC1);
  line.arrive(std::string(40, 'y'));
  uartService(uart);
  EXPECT_EQ(line.arriving.size(), 24u);
  int taken = 0;
  while (in(5) & 0x01) {
    in(0);
    ++taken;
  }
  EXPECT_EQ(taken, 40);
  out(2, 0x00);  // FIFO off: one holding register
  line.arrive("ab");
  uartService(uart);
  EXPECT_EQ(line.arriving.size(), 1u);
  EXPECT_EQ(in(0), 'a');
}

TEST_F(UartTest, InterruptLineFollowsEnableOut2AndWhatIsPending) {
  out(1, 0x01);
  line.arrive("k");
  uartService(uart);
  EXPECT_FALSE(uart.irqLevel);  // OUT2 gates the output on a PC
  out(4, 0x0B);
  EXPECT_TRUE(uart.irqLevel);
  EXPECT_EQ(in(0), 'k');
  EXPECT_FALSE(uart.irqLevel);
  EXPECT_EQ(in(2), 0x01);

  out(1, 0x02);  // transmit holding empty: pending at once, cleared by reading IIR
  EXPECT_TRUE(uart.irqLevel);
  EXPECT_EQ(in(2), 0x02);
  EXPECT_FALSE(uart.irqLevel);
}

TEST_F(UartTest, ModemStatusShowsCarrierAndCtsWithTheirChanges) {
  EXPECT_EQ(in(6) & 0xB0, 0xB0);
  line.up = false;
  line.cts = false;
  EXPECT_EQ(in(6), 0x01 | 0x02 | 0x08);
  EXPECT_EQ(in(6), 0x00);  // the delta bits clear when read
  out(4, 0x03);
  EXPECT_TRUE(line.dtr);
  EXPECT_TRUE(line.rts);
  out(4, 0x01);
  EXPECT_FALSE(line.rts);
  EXPECT_EQ(in(4), 0x01);
}

// The main line reads the line status, the receive handler (interrupts off)
// takes the byte and reads it again, then the main line reads it once more:
// for the main line the status changed, so its read is no idle poll.
TEST_F(UartTest, StatusReadsOfTheInterruptHandlerAreNotTheMainLinesPolls) {
  line.arrive("x");
  uartService(uart);
  EXPECT_EQ(in(5) & 0x01, 0x01);  // data ready
  irqDisable();
  EXPECT_EQ(in(0), 'x');
  EXPECT_EQ(in(5) & 0x01, 0x00);
  irqEnable();
  EXPECT_EQ(uart.lastLsr.value & 0x01, 0x01);  // still what the main line last saw
}

}  // namespace
