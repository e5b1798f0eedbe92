/*
 * Stands in for a serial line entirely in memory: a test fills the arriving queue and sets the
 * carrier and CTS flags, then reads back what the code under test sent and configured.
 */
#pragma once
// A line whose far side the test holds: bytes queued to arrive, bytes sent,
// carrier and CTS.

#include <deque>
#include <string>

#include "host/pc/line.h"

class FakeLine : public Line {
 public:
  std::deque<uint8_t> arriving;
  std::string sent;
  bool up = true;
  bool cts = true;
  int connects = 0;
  int services = 0;
  uint16_t divisor = 0;
  uint8_t lineControl = 0;
  bool dtr = false, rts = false;

  void arrive(const std::string& bytes) { arriving.insert(arriving.end(), bytes.begin(), bytes.end()); }

  void connect() override { ++connects; }
  bool service() override {
    ++services;
    return true;
  }
  int receive(uint8_t* out, int room) override {
    int n = 0;
    // Bytes that exceed the room stay queued, in order, for the next call; an empty queue gives 0.
    while (n < room && !arriving.empty()) {
      out[n++] = arriving.front();
      arriving.pop_front();
    }
    return n;
  }
  bool carrier() override { return up; }
  bool clearToSend() override { return cts; }
  // Records the byte whatever cts and up say; honouring them is left to the caller.
  void send(uint8_t b) override { sent += static_cast<char>(b); }
  void setModemControl(bool d, bool r) override {
    dtr = d;
    rts = r;
  }
  void setFormat(uint16_t d, uint8_t lc) override {
    divisor = d;
    lineControl = lc;
  }
};
