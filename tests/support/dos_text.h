#pragma once
// Text files as DOS programs write them, and the files a BBS leaves for the
// door: its DOOR.SYS and the door's configuration file.

#include <optional>
#include <string>
#include <vector>

// Text lines joined with CR LF, one after the last.
std::string dosLines(const std::vector<std::string>& lines);

// A DOOR.SYS: 38 lines. The lines the door reads are named, with their line
// numbers; it skips the others. A line not given holds `blank` when that
// is set, else what a BBS writes for John Smith of Springfield, IL on COM1
// at 38400 baud with 45 minutes left and ANSI graphics.
//   DoorSys{.comPort = "COM2:", .baudRate = "19200"}.text()
struct DoorSys {
  std::optional<std::string> comPort = {};          // 1: "COM0:" for a call at the BBS's own keyboard
  std::optional<std::string> baudRate = {};         // 2: also the locked speed on line 5
  std::optional<std::string> node = {};             // 4
  std::optional<std::string> userName = {};         // 10
  std::optional<std::string> location = {};         // 11
  std::optional<std::string> phone = {};            // 12
  std::optional<std::string> securityLevel = {};    // 15
  std::optional<std::string> minutesLeft = {};      // 19
  std::optional<std::string> graphics = {};         // 20: "GR" for ANSI
  std::optional<std::string> alias = {};            // 36
  std::optional<std::string> errorCorrecting = {};  // 38: "Y" on an error-correcting connection
  std::optional<std::string> blank = {};            // every line not given, when set ("" or "0")

  std::vector<std::string> lines() const;
  std::string text() const { return dosLines(lines()); }
};

// The door's configuration file: the BBS type (which drop file to read),
// the drop file's directory, the BBS's and its sysop's names, and the
// speed the serial port is locked at ("0" for none).
struct DoorConfig {
  std::string bbsType = "GAP";
  std::string dropDir = "NODE1";
  std::string bbsName = "Night Owl BBS";
  std::string sysopName = "Pat Sysop";
  std::string lockedSpeed = "0";

  std::vector<std::string> lines() const;
  // The lines with CR LF after each, or with lineEnd.
  std::string text(const std::string& lineEnd = "\r\n") const;
};
