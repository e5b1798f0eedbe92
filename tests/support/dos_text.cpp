/*
 * Builds the contents of a drop file and of the door's configuration file from fields that have
 * usual values, so a test names only what it changes. The lines() methods settle each line's
 * value, and text() adds the line ends.
 */
#include "support/dos_text.h"

std::string dosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> DoorSys::lines() const {
  auto line = [this](const std::optional<std::string>& given, const char* usual) {
    return given ? *given : blank ? *blank : std::string(usual);
  };
  auto skipped = [this](const std::string& usual) { return blank ? *blank : usual; };
  const std::string speed = line(baudRate, "38400");
  return {
      line(comPort, "COM1:"), speed, skipped("8"), line(node, "1"), skipped(speed),            // 1-5
      skipped("Y"), skipped("Y"), skipped("Y"), skipped("Y"),                                  // 6-9
      line(userName, "John Smith"), line(location, "Springfield, IL"),                         // 10-11
      line(phone, "217-555-0101"), skipped("217-555-0199"), skipped("PASSWORD"),               // 12-14
      line(securityLevel, "110"), skipped("42"), skipped("12/20/26"), skipped("3600"),         // 15-18
      line(minutesLeft, "45"), line(graphics, "GR"), skipped("25"), skipped("Y"),              // 19-22
      skipped("1,2,3"), skipped("7"), skipped("12/31/99"),                                     // 23-25
      skipped("0"), skipped("0"), skipped("0"), skipped("0"), skipped("0"),                    // 26-30
      skipped("C:\\FILES\\"), skipped("Z"), skipped("0"), skipped("0"), skipped("0"),          // 31-35
      line(alias, "Johnny"), skipped("00:05"), line(errorCorrecting, "Y")};                    // 36-38
}

// Position alone tells these values apart in the file, so their order must stay.
std::vector<std::string> DoorConfig::lines() const { return {bbsType, dropDir, bbsName, sysopName, lockedSpeed}; }

std::string DoorConfig::text(const std::string& lineEnd) const {
  std::string text;
  for (const std::string& line : lines()) text += line + lineEnd;
  return text;
}
