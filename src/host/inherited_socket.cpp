/*
 * Tests a descriptor number handed over by a BBS and puts a line on it behind a COM port.
 */
#include "host/inherited_socket.h"

#include <sys/stat.h>

#include "host/lines/line_kinds.h"
#include "host/options.h"
#include "host/pc/serial_ports.h"

bool isOpenSocket(int32_t handle) {
  struct stat info;
  return handle >= 0 && fstat(handle, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool comLineNamed(int port) {
  // The range test comes first, so com is indexed only with 1 to 4.
  return port >= 1 && port <= 4 && hostOptions.com[port].kind != LineChoice::Kind::Default;
}

bool connectComToSocket(int port, int32_t handle) {
  std::string error;
  std::unique_ptr<Line> line = makeFdLine(handle, hostOptions.lineSettings(), error);
  if (!line) return false;
  line->label = "DOOR32.SYS socket " + std::to_string(handle);
  serialPortConnect(port, std::move(line));
  return true;
}
