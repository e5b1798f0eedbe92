#include "host/inherited_socket.h"

#include <sys/stat.h>

#include <string>

#include "host/line_kinds.h"
#include "host/options.h"
#include "host/serial_ports.h"

bool isOpenSocket(int32_t handle) {
  struct stat info;
  return handle >= 0 && fstat(handle, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool comLineNamed(int port) { return port >= 1 && port <= 4 && !hostOptions.com[port].empty(); }

void connectComToSocket(int port, int32_t handle) {
  std::string error;
  std::unique_ptr<Line> line = makeFdLine(handle, LineSettings{hostOptions.telnet, hostOptions.charset}, error);
  if (line) serialPortConnect(port, std::move(line));
}
