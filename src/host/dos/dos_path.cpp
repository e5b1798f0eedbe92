/*
 * Turns DOS names into host paths by walking them component by component and matching each against
 * the directory reached so far. hostPath() drops the drive, then asks findEntry() for each
 * component under the path built up to then. No failure is kept: a name that matches nothing still
 * yields a path, so that a new file can be created by it.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string_view>

#include "host/dos/dos_io.h"
#include "host/dos/files.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string joined(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// The entry of dir that is named component: as written when it exists so,
// else the byte-wise smallest entry equal to it without regard to letter
// case, else empty.
std::string findEntry(const std::string& dir, std::string_view component) {
  std::string asWritten(component);
  struct stat st;
  // lstat() lets a symbolic link whose target is missing count as an existing entry.
  if (lstat(joined(dir.empty() ? "." : dir, component).c_str(), &st) == 0) return asWritten;
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (listing == nullptr) return {};
  std::string best;
  while (const dirent* entry = readdir(listing)) {
    std::string_view name(entry->d_name);
    // readdir() promises no order, so the smallest name is taken to keep the choice stable: with
    // "Data" and "data" present, "DATA" gives "Data".
    if (sameNameIgnoringCase(name, component) && (best.empty() || name < best)) best = name;
  }
  closedir(listing);
  return best;
}

}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

std::string hostPath(const Str255& name) {
  std::string_view rest = name.view();
  rest = rest.substr(0, rest.find('\0'));
  if (rest.size() >= 2 && rest[1] == ':' && isAsciiLetter(rest[0])) {
    rest.remove_prefix(2);
    // A bare "C:" means the current directory, and "C:x" becomes the relative path "x".
    if (rest.empty()) return ".";
  }
  std::string path;
  if (!rest.empty() && isSeparator(rest.front())) path = "/";
  bool resolving = true;
  size_t pos = 0;
  while (pos < rest.size()) {
    if (isSeparator(rest[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    std::string_view component = rest.substr(pos, end - pos);
    // With only "/data" present, "C:\Data\NEW.DAT" becomes "/data/NEW.DAT": the first component
    // takes the entry's spelling, the second keeps its own.
    std::string entry = resolving ? findEntry(path, component) : std::string();
    if (entry.empty()) {
      // Nothing further down can exist: keep the rest as written.
      resolving = false;
      entry = component;
    }
    path = joined(path, entry);
    pos = end;
  }
  if (!rest.empty() && isSeparator(rest.back()) && path.back() != '/') path += '/';
  return path;
}

std::string absoluteHostPath(const Str255& name) {
  const std::string path = hostPath(name);
  char directory[PATH_MAX];
  if (path.empty() || path.front() == '/' || !getcwd(directory, sizeof directory)) return path;
  const std::string base = directory;
  // Only the root directory ends in a slash already.
  return base + (base.back() == '/' ? "" : "/") + path;
}
