#pragma once
// The game host's SSH identity: an Ed25519 key kept in a file that only
// its owner may read, made at the first start.

#include <string>

struct ssh_key_struct;

class SshHostKey {
 public:
  SshHostKey() = default;
  ~SshHostKey();
  SshHostKey(const SshHostKey&) = delete;
  SshHostKey& operator=(const SshHostKey&) = delete;

  // Reads the key from path, or makes one there (mode 0600) when there is
  // no such file; a file that its group or others may read or write is
  // refused. False with the reason in error.
  bool loadOrMake(const std::string& path, std::string& error);
  ssh_key_struct* key() const { return key_; }
  bool made() const { return made_; }
  // "SHA256:..." as ssh-keygen -l shows it.
  std::string fingerprint() const;

 private:
  ssh_key_struct* key_ = nullptr;
  bool made_ = false;
};
