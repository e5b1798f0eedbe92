#include "support/dos_text.h"

std::string dosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string minimalDoorSys(int node, const std::string& callerName) {
  std::vector<std::string> lines(38, "0");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[3] = std::to_string(node);
  lines[9] = callerName;
  lines[18] = "60";
  lines[19] = "GR";
  return dosLines(lines);
}
