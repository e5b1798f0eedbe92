/*
 * Sets up a BBS for a league: makes a key pair, writes the secret half to its own file and then
 * the league file with the public half. Both names are checked before either file is written, so
 * an existing setup stops the work early. The key file goes first, so a league file is never
 * written here without its key on disk. The note is filled only on success.
 */
#include "league/league_init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/durable_file.h"
#include "league/signing.h"

namespace {

// The key file is created only for its owner, and never over another.
std::string writeSecretKey(const std::string& path, const std::string& secretKeyHex) {
  // O_EXCL makes the call fail if the file has appeared since the check in initLeague. The mode
  // applies from creation, so the key is at no moment readable by others.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return path + ": " + std::strerror(errno);
  const std::string line = secretKeyHex + "\n";
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fsync(fd) == 0;
  // Kept because close and unlink may change errno.
  const int err = errno;
  close(fd);
  if (!written) {
    // A partly written key left here would make the next init refuse to start.
    unlink(path.c_str());
    return path + ": " + std::strerror(err);
  }
  return syncDirectoryOf(path);
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string initLeague(LeagueSettings s, std::string& note) {
  if (!signingReady()) return "libsodium cannot start";
  const std::string leagueFile = s.path(kLeagueFileName), keyFile = s.path(kKeyFileName);
  if (exists(leagueFile)) return leagueFile + " exists already; it was not changed";
  if (exists(keyFile)) return keyFile + " exists already; it was not changed";
  if (s.outboundZone == 0) s.outboundZone = s.address.zone;
  const KeyPair pair = newKeyPair();
  s.publicKey = pair.publicKeyHex;
  std::string error = writeSecretKey(keyFile, pair.secretKeyHex);
  if (error.empty()) error = replaceWholeFile(leagueFile, leagueFileText(s));
  if (!error.empty()) return error;
  note = "Wrote " + leagueFile + " and " + keyFile + " (the secret key, for this BBS alone).\n";
  if (s.isHub())
    note += "This BBS is the hub. Give each member this line for its league file:\nhub-key = " + s.publicKey +
            "\nand add each member's line to " + leagueFile + ".\n";
  else
    note += "Give the hub's sysop this line for the hub's league file:\n" + memberLine(s) + "\n";
  if (!s.isHub() && s.hubKey.empty()) note += "Set hub-key in " + leagueFile + " once the hub's sysop gives it.\n";
  return {};
}
