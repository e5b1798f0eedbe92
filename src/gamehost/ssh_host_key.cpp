/*
 * Loads an SSH private key from a file, or generates and stores one when the path does not exist,
 * and shows its public fingerprint. loadOrMake comes first: it fills key_, which fingerprint reads
 * and the destructor frees. It returns false with a reason for a file it will not use, and made_
 * tells a freshly stored key from a loaded one.
 */
#include "gamehost/ssh_host_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libssh/libssh.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/write_all.h"

namespace {

constexpr off_t kMaxKeyFileBytes = 16 * 1024;

// Keeps the permission bits and drops the file type: 0100644 gives "0644".
std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The whole file, refused when it is not a regular file or when its group
// or others have any access to it.
bool readPrivateFile(int fd, const std::string& path, std::string& text, std::string& error) {
  struct stat st {};
  // The comma operator sets error, then yields false as the result.
  if (fstat(fd, &st) != 0) return error = path + ": " + std::strerror(errno), false;
  if (!S_ISREG(st.st_mode)) return error = path + ": the SSH host key is not a regular file", false;
  if (st.st_mode & 077) {
    error = path + ": the SSH host key may be read by others (mode " + modeText(st.st_mode) +
            "); refused: make it chmod 600";
    return false;
  }
  if (st.st_size > kMaxKeyFileBytes) return error = path + ": too large for an SSH host key", false;
  text.resize(static_cast<size_t>(st.st_size));
  if (read(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    return error = path + ": cannot read the SSH host key", false;
  return true;
}

}  // namespace

SshHostKey::~SshHostKey() { ssh_key_free(key_); }

bool SshHostKey::loadOrMake(const std::string& path, std::string& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    std::string text;
    const bool read = readPrivateFile(fd, path, text, error);
    close(fd);
    if (!read) return false;
    if (ssh_pki_import_privkey_base64(text.c_str(), nullptr, nullptr, nullptr, &key_) != SSH_OK)
      return error = path + ": not an SSH private key (or one with a passphrase)", false;
    return true;
  }
  // Just a missing file leads to a new key; after another error, such as denied access, an
  // existing identity is not replaced.
  if (errno != ENOENT) return error = path + ": " + std::strerror(errno), false;
  char* text = nullptr;
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key_) != SSH_OK ||
      ssh_pki_export_privkey_base64(key_, nullptr, nullptr, nullptr, &text) != SSH_OK)
    return error = "cannot make an SSH host key", false;
  // O_EXCL makes this fail if the file has appeared since the first open, so that key is not
  // overwritten.
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  const bool written = fd >= 0 && writeAll(fd, text, std::strlen(text)) && fsync(fd) == 0;
  // errno is read before the cleanup calls below can change it.
  if (!written) error = path + ": " + std::strerror(errno);
  ssh_string_free_char(text);
  // An open fd means that this call created the file, so a key that was already there is not
  // unlinked.
  if (fd >= 0) {
    close(fd);
    if (!written) unlink(path.c_str());  // a half-written key would be refused next time
  }
  made_ = written;
  return written;
}

// Hashes the public half of the key; an empty result means that a step failed.
std::string SshHostKey::fingerprint() const {
  unsigned char* hash = nullptr;
  size_t length = 0;
  ssh_key publicKey = nullptr;
  std::string text;
  if (ssh_pki_export_privkey_to_pubkey(key_, &publicKey) == SSH_OK &&
      ssh_get_publickey_hash(publicKey, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
    char* shown = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    if (shown) text = shown;
    ssh_string_free_char(shown);
    ssh_clean_pubkey_hash(&hash);
  }
  ssh_key_free(publicKey);
  return text;
}
