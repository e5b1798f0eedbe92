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

std::string johnSmithDoorSys(const std::string& port, const std::string& speed) {
  return dosLines({port, speed, "8", "1", speed, "Y", "Y", "Y", "Y", "John Smith", "Springfield, IL",
                   "217-555-0101", "217-555-0199", "PASSWORD", "110", "42", "12/20/26", "3600", "45", "GR",
                   "25", "Y", "1,2,3", "7", "12/31/99", "0", "0", "0", "0", "0", "C:\\FILES\\", "Z", "0", "0",
                   "0", "Johnny", "00:05", "Y"});
}
