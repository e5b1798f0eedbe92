#pragma once
// The kinds of line a COM port can be connected to. Each factory returns
// the line, or null with the reason in error when it cannot be set up.

#include <memory>
#include <string>

#include "host/lines/line_settings.h"
#include "host/pc/line.h"

// Standard input and output: a BBS that hands the caller over on stdio.
std::unique_ptr<Line> makeStdioLine(const LineSettings& settings);
// An inherited descriptor, such as a caller's socket that a BBS passes on.
std::unique_ptr<Line> makeFdLine(int fd, const LineSettings& settings, std::string& error);
// Listens now; the first use of the port waits for one caller.
std::unique_ptr<Line> makeListenLine(const std::string& address, const std::string& port,
                                     const LineSettings& settings, std::string& error);
// Connects at the first use of the port.
std::unique_ptr<Line> makeConnectLine(const std::string& host, const std::string& port,
                                      const LineSettings& settings);
// A serial device such as /dev/ttyS0, opened at the first use of the port.
std::unique_ptr<Line> makeSerialDeviceLine(const std::string& path, const LineSettings& settings);

// Waits until fd is ready for events, in short slices so that a
// termination signal still ends the program; false on a time-out
// (timeoutMs < 0: none) or an error.
bool waitForDescriptor(int fd, short events, int timeoutMs);
