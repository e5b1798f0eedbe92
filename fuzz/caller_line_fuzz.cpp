// Any bytes from a caller, over a socket, through telnet (or not) and the
// caller's character set, the 16550A and the receive interrupt into the
// driver's ring. Nothing may crash or overflow, the ring never gives more
// bytes than the caller sent, and where no layer has anything to take out
// (no telnet command, no CR, no UTF-8 decoding) the ring gives exactly the
// caller's bytes without XON and XOFF, in order. Then the same bytes are
// sent back to the caller; a plain line delivers each of them unchanged.
//
// Input: one byte of settings (bit 0 telnet, bit 1 UTF-8, bits 2-7 the
// size of each write to the socket, less one), then the caller's bytes.

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/door_info.h"
#include "host/lines/line_kinds.h"
#include "host/pc/ports.h"
#include "host/pc/program_waits.h"
#include "host/pc/serial_ports.h"
#include "serial/com_port.h"
#include "support/in_process.h"

namespace {

constexpr uint8_t kXon = 0x11, kXoff = 0x13;
// Polls of the port after the socket has been read dry, so that what waits
// in the line's buffer and the FIFO reaches the ring.
constexpr int kDrainPolls = 64;

struct Caller {
  int doorSide = -1, callerSide = -1;
  std::string fromDoor;

  bool open() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return false;
    doorSide = fds[0];
    callerSide = fds[1];
    return true;
  }
  void close() {
    ::close(doorSide);
    ::close(callerSide);
  }
  void readFromDoor() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(callerSide, buffer, sizeof buffer)) > 0) fromDoor.append(buffer, static_cast<size_t>(n));
  }
  bool doorHasUnread() const {
    int waiting = 0;
    return ioctl(doorSide, FIONREAD, &waiting) == 0 && waiting > 0;
  }
};

// Every port access runs the pending interrupts after the UART has taken
// what its line holds. The scratch register is read because it is no status
// register: the host does not take its reading for a wait and idle.
void pollPort() { portIn(0x3F8 + 7); }

// Polls the port and takes everything from the ring.
void takeFromRing(std::string& got) {
  pollPort();
  while (comCharReady()) got.push_back(static_cast<char>(comReadByte()));
}

std::string receiveThroughPort(Caller& caller, const uint8_t* bytes, size_t size, size_t chunk) {
  std::string got;
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = write(caller.callerSide, bytes + sent, std::min(chunk, size - sent));
    if (n > 0) sent += static_cast<size_t>(n);
    takeFromRing(got);
    caller.readFromDoor();  // telnet answers must not fill the socket
    fuzzCheck(got.size() <= size, "the ring gave more bytes than the caller sent");
  }
  int quiet = 0;
  while (quiet < kDrainPolls) {
    const size_t before = got.size();
    takeFromRing(got);
    caller.readFromDoor();
    quiet = caller.doorHasUnread() || got.size() != before ? 0 : quiet + 1;
  }
  return got;
}

std::string withoutFlowControl(const uint8_t* bytes, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != kXon && bytes[i] != kXoff) out.push_back(static_cast<char>(bytes[i]));
  return out;
}

bool containsAny(const uint8_t* bytes, size_t size, std::string_view set) {
  for (size_t i = 0; i < size; ++i)
    if (set.find(static_cast<char>(bytes[i])) != std::string_view::npos) return true;
  return false;
}

void sendBack(Caller& caller, const uint8_t* bytes, size_t size) {
  caller.fromDoor.clear();
  comPort.xoffReceived = false;
  for (size_t i = 0; i < size; ++i) {
    comSendByte(bytes[i]);
    caller.readFromDoor();
  }
  // The program then waits, as a door does after writing: what it wrote
  // leaves the line at the wait.
  for (int i = 0; i < kDrainPolls; ++i) {
    programWaits();
    pollPort();
    caller.readFromDoor();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool telnet = data[0] & 1;
  const bool utf8 = data[0] & 2;
  const size_t chunk = 1 + (data[0] >> 2);
  const uint8_t* bytes = data + 1;
  const size_t count = size - 1;

  Caller caller;
  fuzzCheck(caller.open(), "cannot make a socket pair");
  const LineSettings settings{telnet ? TelnetMode::On : TelnetMode::Off,
                              utf8 ? CallerCharset::Utf8 : CallerCharset::Cp437};
  std::string error;
  serialPortConnect(1, makeFdLine(caller.doorSide, settings, error));
  doorInfo.irq = 0;
  comOpen(1);
  comConfigure(115200, 8, 0, 1);

  const std::string got = receiveThroughPort(caller, bytes, count, chunk);
  const bool nothingTakenOut = !utf8 && (!telnet || !containsAny(bytes, count, "\xFF\r"));
  if (nothingTakenOut) fuzzCheck(got == withoutFlowControl(bytes, count), "the ring lost or changed bytes");

  sendBack(caller, bytes, count);
  if (!telnet && !utf8)
    fuzzCheck(caller.fromDoor == std::string(reinterpret_cast<const char*>(bytes), count),
              "the caller did not get the bytes sent");

  comClose();
  serialPortConnect(1, makeVirtualLine());  // lets go of the socket before it is closed
  caller.close();
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzMachineStart();
  return 0;
}
