#pragma once
// How bytes cross a caller's line: the telnet protocol and the caller's
// character set; on a serial device, where carrier and CTS come from.

enum class TelnetMode { Auto, On, Off };
// Auto: found from the terminal's type where the line can ask for it, else
// CP437.
enum class CallerCharset { Cp437, Utf8, Auto };
enum class CarrierSource { Dcd, Always };
enum class FlowControl { Cts, None };

struct LineSettings {
  TelnetMode telnet = TelnetMode::Auto;  // Auto: on for sockets, offering nothing on a handed-over one
  CallerCharset charset = CallerCharset::Cp437;
  CarrierSource carrier = CarrierSource::Dcd;  // Always: up while the device is open
  FlowControl flow = FlowControl::Cts;         // None: a cable without CTS
  bool rlogin = false;  // an RLogin connection past its handshake: no telnet, window sizes taken off
};
