#pragma once
// The far side of a UART: a byte stream with a carrier. The UART asks the
// line for received bytes only as its FIFO has room, and reads CTS from it
// before the driver sends.

#include <cstdint>
#include <string>

class Line {
 public:
  virtual ~Line() = default;

  // First use by the program: opens the connection. A listening line waits
  // here for its caller. A failure leaves the carrier down.
  virtual void connect() = 0;
  // Why connect() could not open the line ("Connection refused"); empty
  // when it did, or before it was tried.
  virtual std::string connectFailure() const { return {}; }
  // The address of the far end where the line has one ("127.0.0.1:4021").
  virtual std::string peerAddress() const { return {}; }
  // The character set the line found for its caller, and why ("UTF-8:
  // terminal type ..."); empty where it was given, not found.
  virtual std::string charsetReason() const { return {}; }
  // Moves bytes between the line and its buffers as far as that is
  // possible without blocking. Returns whether what the UART sees of the
  // line may differ from the last service: received bytes wait, or carrier
  // or CTS may have changed. A line that cannot tell returns true.
  virtual bool service() = 0;
  // Moves up to room received bytes into out; returns how many.
  virtual int receive(uint8_t* out, int room) = 0;
  virtual bool carrier() = 0;
  // CTS: the line can take another byte. A line without carrier takes
  // (and discards) everything, so a caller who hung up holds nothing back.
  virtual bool clearToSend() = 0;
  // Takes a byte to send. It may wait in the line until the next flush.
  virtual void send(uint8_t b) = 0;
  // The program waits: sends what the line holds, as far as that is
  // possible without blocking.
  virtual void flush() {}

  // At the end of the program: sends what is still queued, then closes or
  // gives back what the line opened or inherited.
  virtual void shutDown() {}

  virtual void setModemControl(bool /*dtr*/, bool /*rts*/) {}
  // The divisor latch and the line control register, for lines that have
  // a speed and a frame.
  virtual void setFormat(uint16_t /*divisor*/, uint8_t /*lineControl*/) {}

  // The host's descriptor whose readability should end an idle wait
  // (-1: none now, as when the line takes no bytes).
  virtual int wakeDescriptor() const { return -1; }
  // The descriptor whose room for more output should end an idle wait
  // (-1: none, as when nothing waits to be sent).
  virtual int sendWakeDescriptor() const { return -1; }

  // True when a change of carrier or CTS shows on no descriptor (modem lines
  // read by polling): an idle wait then returns at least once a second.
  virtual bool modemLinesPolled() const { return false; }

  // What the line is, as its option names it ("fd:3", "/dev/ttyS0").
  std::string label;
};
