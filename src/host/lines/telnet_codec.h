#pragma once
// The telnet protocol on a caller's line, through libtelnet: offers WILL
// ECHO and WILL SUPPRESS-GO-AHEAD, answers every negotiation, strips
// commands from what arrives (and the NUL or LF a client sends after CR for
// Enter), doubles 0xFF in what is sent. Where asked to, it also asks the
// client its terminal type (TERMINAL-TYPE).

#include <cstdint>
#include <string_view>

struct telnet_t;

class TelnetCodec {
 public:
  // Where the codec puts its output.
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void telnetData(uint8_t b) = 0;                    // a byte from the caller
    virtual void telnetSend(const uint8_t* bytes, int n) = 0;  // bytes for the wire
    // The client's terminal type, once: empty when it will not name one
    // (a refusal of the codec's own question goes unreported by the
    // library, so the caller also waits a while).
    virtual void telnetTerminalType(std::string_view) {}
  };

  enum class TerminalType { Ignore, Ask };
  explicit TelnetCodec(Sink& sink, TerminalType terminalType = TerminalType::Ignore);
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // Sends the codec's own offers (and the question of the terminal type);
  // call once the connection is up.
  void start();
  void receive(const uint8_t* bytes, int n);
  void send(uint8_t b);

  // For the telnet library's event callback.
  void onData(const uint8_t* bytes, int n);
  void onTerminalTypeOffer(bool will);
  void onTerminalType(const char* name);
  Sink& sink() { return sink_; }

 private:
  Sink& sink_;
  telnet_t* telnet_ = nullptr;
  bool asksType_ = false;
  bool typeAnswered_ = false;
  bool afterCr_ = false;
};
