#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "base/monotonic_clock.h"
#include "host/lines/line_kinds.h"
#include "host/lines/stream_line.h"

namespace {

struct Speed {
  int bitsPerSecond;
  speed_t constant;
};
constexpr Speed kSpeeds[] = {{50, B50},       {75, B75},       {110, B110},     {134, B134},
                             {150, B150},     {200, B200},     {300, B300},     {600, B600},
                             {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},
                             {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
                             {115200, B115200}};

// The standard speed nearest to what the divisor gives on a PC's 1.8432 MHz clock.
speed_t speedOfDivisor(uint16_t divisor) {
  int wanted = 115200 / (divisor ? divisor : 65536);
  const Speed* best = &kSpeeds[0];
  for (const Speed& s : kSpeeds)
    if (std::abs(s.bitsPerSecond - wanted) < std::abs(best->bitsPerSecond - wanted)) best = &s;
  return best->constant;
}

void applyLineControl(termios& mode, uint8_t lineControl) {
  constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
  mode.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
  mode.c_cflag |= kSizes[lineControl & 0x03];
  if (lineControl & 0x04) mode.c_cflag |= CSTOPB;
  if (lineControl & 0x08) {
    mode.c_cflag |= PARENB;
    if (!(lineControl & 0x10)) mode.c_cflag |= PARODD;
  }
}

// A real serial port: the divisor and the frame program termios, DCD and
// CTS come from the modem lines and DTR and RTS go to them. Hang-up on
// close is off, so DTR stays up as the driver leaves it and the BBS keeps
// its caller after the door. A device without modem lines (a pty: TIOCMGET
// fails there), like --carrier=always, has carrier while it is open, and
// without CTS (--flow=none, or no modem lines) only the line's own buffer
// holds the sender back.
class SerialDeviceLine : public StreamLine {
 public:
  SerialDeviceLine(std::string path, const LineSettings& settings)
      : StreamLine(settings), path_(std::move(path)), settings_(settings) {}

  // The modem lines are read at most once a millisecond; they may have
  // changed at any service.
  bool service() override {
    StreamLine::service();
    int64_t now = monotonicMs();
    if (now != lastModemRead_) readModemLines(now);
    return true;
  }
  bool carrier() override { return StreamLine::carrier() && (!carrierFromDcd() || (modemBits_ & TIOCM_CAR)); }
  bool clearToSend() override {
    if (!StreamLine::carrier()) return true;
    return (!ctsHandshake() || (modemBits_ & TIOCM_CTS)) && outputHasRoom();
  }
  bool modemLinesPolled() const override { return carrierFromDcd() || ctsHandshake(); }
  void setModemControl(bool dtr, bool rts) override {
    if (inputFd() < 0) return;
    int set = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int clear = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (set) ioctl(inputFd(), TIOCMBIS, &set);
    if (clear) ioctl(inputFd(), TIOCMBIC, &clear);
  }
  void setFormat(uint16_t divisor, uint8_t lineControl) override {
    divisor_ = divisor;
    lineControl_ = lineControl;
    termios mode;
    if (inputFd() >= 0 && tcgetattr(inputFd(), &mode) == 0) {
      applyFormat(mode);
      tcsetattr(inputFd(), TCSADRAIN, &mode);
    }
  }

 protected:
  bool openDescriptors(int& in, int& out) override {
    in = out = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    int bits = 0;
    hasModemLines_ = ioctl(in, TIOCMGET, &bits) == 0;
    modemBits_ = hasModemLines_ ? bits : 0;
    return true;
  }
  bool ownsDescriptors() const override { return true; }
  void prepareTerminal(termios& mode) override {
    cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    if (ctsHandshake()) mode.c_cflag |= CRTSCTS;
    else mode.c_cflag &= ~CRTSCTS;
    mode.c_cflag &= ~HUPCL;
    // cfmakeraw leaves VMIN at 1, so that a non-blocking read with nothing
    // there fails with EAGAIN; with VMIN 0 it would return 0, end of file.
    applyFormat(mode);
  }

 private:
  void applyFormat(termios& mode) const {
    cfsetispeed(&mode, speedOfDivisor(divisor_));
    cfsetospeed(&mode, speedOfDivisor(divisor_));
    applyLineControl(mode, lineControl_);
  }
  bool carrierFromDcd() const { return hasModemLines_ && settings_.carrier == CarrierSource::Dcd; }
  bool ctsHandshake() const { return hasModemLines_ && settings_.flow == FlowControl::Cts; }
  void readModemLines(int64_t now) {
    lastModemRead_ = now;
    if (!hasModemLines_) return;
    int bits = 0;
    modemBits_ = (inputFd() >= 0 && ioctl(inputFd(), TIOCMGET, &bits) == 0) ? bits : 0;
  }

  std::string path_;
  LineSettings settings_;
  bool hasModemLines_ = false;
  uint16_t divisor_ = 12;
  uint8_t lineControl_ = 0x03;
  int modemBits_ = 0;
  int64_t lastModemRead_ = -1;
};

}  // namespace

std::unique_ptr<Line> makeSerialDeviceLine(const std::string& path, const LineSettings& settings) {
  return std::make_unique<SerialDeviceLine>(path, settings);
}
