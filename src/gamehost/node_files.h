#pragma once
// The files the game host writes for a call: a node directory of its own
// holding DOOR32.SYS (the caller on a telnet socket) and the door's
// configuration file that points at it.

#include <string>

struct NodeCall {
  int node = 1;
  int socket = -1;       // the caller's descriptor, as the door inherits it
  std::string name;      // CP437, already checked: no control characters
  int minutes = 60;
};

struct NodeSite {
  std::string gameDir;   // absolute; nodes live in gameDir/nodes/N
  std::string bbsName;
  std::string sysopName;
};

// gameDir/nodes/N
std::string nodeDirectory(const NodeSite& site, int node);
// Makes the node directory and writes door32.sys and door.cfg into it.
// Returns the configuration file's path, or empty with the reason in error.
std::string writeNodeFiles(const NodeSite& site, const NodeCall& call, std::string& error);
