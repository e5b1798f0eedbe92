/*
 * Prepares a call's node directory and writes its two files as CR LF text. writeNodeFiles makes
 * the directories from the top down, writes the drop file, then the configuration that names its
 * directory, and stops at the first failure. Files left by an earlier call on the node are
 * overwritten.
 */
#include "gamehost/node_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

constexpr int kSecurityLevel = 10;

// DOS text lines, CR LF after each.
std::string dosLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

bool makeDirectory(const std::string& path, std::string& error) {
  // An existing directory counts as success, since earlier calls may have made it.
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  error = path + ": " + std::strerror(errno);
  return false;
}

bool writeFile(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a full disk shows in the stream's state before it is tested.
  out.close();
  if (out) return true;
  error = path + ": cannot be written";
  return false;
}

// The telnet comm type, the socket, no modem speed, ANSI emulation.
std::string door32Sys(const NodeCall& call) {
  // Readers go by line position, eleven lines in all, so none may be dropped or moved.
  return dosLines({"2", std::to_string(call.socket), "0", "Parrotone host", "0", call.name, call.name,
                   std::to_string(kSecurityLevel), std::to_string(call.minutes), "1",
                   std::to_string(call.node)});
}

std::string doorConfig(const NodeSite& site, const std::string& dropDir) {
  return dosLines({"DOOR32", dropDir + "/", site.bbsName, site.sysopName, "0"});
}

}  // namespace

std::string nodeDirectory(const NodeSite& site, int node) {
  return site.gameDir + "/nodes/" + std::to_string(node);
}

std::string writeNodeFiles(const NodeSite& site, const NodeCall& call, std::string& error) {
  std::string dir = nodeDirectory(site, call.node);
  if (!makeDirectory(site.gameDir + "/nodes", error) || !makeDirectory(dir, error)) return {};
  std::string config = dir + "/door.cfg";
  if (!writeFile(dir + "/door32.sys", door32Sys(call), error) ||
      !writeFile(config, doorConfig(site, dir), error))
    return {};
  return config;
}
