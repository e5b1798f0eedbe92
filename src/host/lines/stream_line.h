#pragma once
// A line over Linux descriptors: a pipe, a pty, a socket or a serial
// device. All I/O is non-blocking; received bytes wait in a fixed buffer
// that is read from the descriptor only while it has room, and bytes to send
// wait in a fixed buffer whose fill level is CTS, until the program waits
// (or half the buffer is full): what it wrote between two waits leaves in
// one write. A TCP socket has TCP_NODELAY while the line is open. Telnet
// (or, on an RLogin connection, the filter of its window sizes) and the
// caller's character set sit between the descriptor and the UART. End of
// file, a hang-up or an error drops the carrier.

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/lines/byte_queue.h"
#include "host/lines/caller_charset.h"
#include "host/lines/line_settings.h"
#include "host/lines/rlogin_window_filter.h"
#include "host/lines/telnet_codec.h"
#include "host/lines/terminal_charset.h"
#include "host/pc/line.h"

class StreamLine : public Line, private TelnetCodec::Sink {
 public:
  explicit StreamLine(const LineSettings& settings);
  ~StreamLine() override;

  void connect() final;
  std::string connectFailure() const override { return connectFailure_; }
  std::string peerAddress() const override;
  std::string charsetReason() const override { return charsetReason_; }
  bool service() override;
  int receive(uint8_t* out, int room) override;
  bool carrier() override { return up_; }
  bool clearToSend() override;
  void send(uint8_t b) override;
  void flush() override;
  int wakeDescriptor() const override;
  int sendWakeDescriptor() const override;

  // Sends what is still queued (waiting a little for a slow caller), then
  // closes or gives back the descriptors. Safe to call more than once.
  void shutDown() override;

 protected:
  // Opens the descriptors the line reads and writes (they may be one);
  // false when that fails, with errno set or the reason given to
  // noteOpenFailure.
  virtual bool openDescriptors(int& in, int& out) = 0;
  void noteOpenFailure(std::string why) { connectFailure_ = std::move(why); }
  // Descriptors this line opened are closed at the end; inherited ones are
  // put back as they were.
  virtual bool ownsDescriptors() const = 0;
  // Sets up a terminal device once it is open; the default makes it raw, so
  // that the line never echoes or edits by itself.
  virtual void prepareTerminal(termios& mode);
  // A descriptor that a BBS handed over with its caller on it: the BBS has
  // negotiated telnet already, so --telnet=auto makes no offers of its own.
  virtual bool handedOverByBbs() const { return false; }
  // With --charset=auto, whether the line asks the caller's terminal its
  // type (where the door is the telnet server); else the line is CP437.
  virtual bool asksTerminalType() const { return false; }
  int inputFd() const { return in_; }
  int outputFd() const { return out_; }
  bool outputHasRoom() const;
  void hangUp();

 private:
  static constexpr int kIncomingSize = 1024;
  static constexpr int kOutgoingSize = 8192;

  void telnetData(uint8_t b) override;
  void telnetSend(const uint8_t* bytes, int n) override;
  void telnetTerminalType(std::string_view type) override;
  void awaitTerminalType();
  void chooseCharset(const CharsetChoice& choice);
  void acceptByte(uint8_t b);
  void takeFromWire(const uint8_t* bytes, int n);
  void queueForWire(uint8_t b);
  void readInput();
  void writeOutput();
  bool readingAllowed() const;
  void restoreDescriptors();
  void sendWithoutDelay();

  TelnetMode telnetMode_;
  CallerCharset charset_;
  bool rlogin_;
  std::string charsetReason_;
  std::string beforeCharset_;  // what the caller typed before its character set was known
  int in_ = -1, out_ = -1;
  bool up_ = false;
  bool outputIsSocket_ = false;
  bool owns_ = false;
  bool shutDown_ = false;
  int savedInFlags_ = -1, savedOutFlags_ = -1;
  bool terminalSaved_ = false;
  int savedNoDelay_ = -1;  // TCP_NODELAY before the line set it; -1: not TCP
  termios savedTerminal_{};
  int64_t lastReadNs_ = 0;
  int servicesToClockRead_ = 0;
  bool uartViewChanged_ = false;  // carrier or CTS may differ since the last service
  std::string connectFailure_;
  std::unique_ptr<TelnetCodec> telnet_;
  CallerUtf8Encoder utf8Encoder_;
  CallerUtf8Decoder utf8Decoder_;
  RloginWindowFilter rloginFilter_;
  struct Queues {
    ByteQueue<kIncomingSize> incoming;
    ByteQueue<kOutgoingSize> outgoing;
  };
  std::unique_ptr<Queues> queues_;  // from the first connection on: a port never used holds none
};
