/*
 * Loads a list of tags with their secrets and later answers whether a given secret belongs to a
 * tag. load reads the file in one piece, checks it line by line and keeps a digest of each secret
 * in digests_, not the secret itself. accepts hashes what it is given in the same way and compares
 * the two digests, so it knows just the tags that load has stored. load also starts libsodium,
 * ahead of the first hash.
 */
#include "gamehost/rlogin_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include <sodium.h>

namespace {

constexpr size_t kMaxFileSize = 1 << 20;
constexpr size_t kMaxTag = 30;
constexpr size_t kMaxSecret = 200;

static_assert(crypto_generichash_BYTES == 32, "the digests are compared by crypto_verify_32");

// Unkeyed BLAKE2b; the result is 32 raw bytes, which may include NULs, hence the explicit length.
std::string digestOf(const std::string& secret) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     nullptr, 0);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

bool printableWord(const std::string& word, size_t most) {
  if (word.empty() || word.size() > most) return false;
  for (unsigned char c : word)
    if (c <= 0x20 || c >= 0x7F || c == '[' || c == ']') return false;
  return true;
}

// The file's text, from a regular file that only its owner can use.
std::string readPrivateFile(const std::string& path, std::string& text) {
  // The checks below use the open descriptor, so they hold for the very file that is read even if
  // the path is replaced meanwhile. A symbolic link as the last path component fails here.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return path + ": " + std::strerror(errno);
  struct stat info;
  std::string error;
  if (fstat(fd, &info) != 0) {
    error = path + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = path + ": not a regular file";
  } else if ((info.st_mode & 077) != 0) {
    error = path + ": others than its owner may read or write it (chmod 600 it)";
  } else if (static_cast<size_t>(info.st_size) > kMaxFileSize) {
    error = path + ": too large for a keys file";
  } else {
    text.resize(static_cast<size_t>(info.st_size));
    if (read(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) error = path + ": cannot be read";
  }
  close(fd);
  return error;
}

}  // namespace

std::string RloginKeys::load(const std::string& path) {
  if (sodium_init() < 0) return "the crypto library cannot start";
  std::string text;
  if (std::string error = readPrivateFile(path, text); !error.empty()) return error;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string tag, secret, extra;
    // extra catches a third word: "HPB abc xyz" is refused, and "HPB" alone fails because secret
    // stays empty.
    words >> tag >> secret >> extra;
    if (tag.empty() || tag[0] == '#') continue;
    const std::string where = path + ", line " + std::to_string(number) + ": ";
    if (!printableWord(tag, kMaxTag) || !printableWord(secret, kMaxSecret) || !extra.empty())
      return where + "expected TAG SECRET (printable, without blanks or brackets)";
    if (!digests_.emplace(tag, digestOf(secret)).second) return where + "tag " + tag + " is named twice";
  }
  if (digests_.empty()) return path + ": no TAG SECRET line";
  return {};
}

bool RloginKeys::accepts(const std::string& tag, const std::string& secret) const {
  const auto found = digests_.find(tag);
  const std::string given = digestOf(secret);
  // For an unknown tag the given digest is compared with itself, so the comparison runs then too
  // and same comes out true; the return therefore needs the lookup's result as well.
  const std::string& expected = found != digests_.end() ? found->second : given;
  const bool same = crypto_verify_32(reinterpret_cast<const unsigned char*>(given.data()),
                                     reinterpret_cast<const unsigned char*>(expected.data())) == 0;
  return found != digests_.end() && same;
}
