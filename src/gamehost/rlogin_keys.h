#pragma once
// The secrets of the BBSes that may link callers in by RLogin: a file of
// "TAG SECRET" lines (blank lines and lines opening with '#' aside), which
// only its owner may read or write. A BBS sends its secret as the
// client's user name.

#include <map>
#include <string>

class RloginKeys {
 public:
  // Reads the file; returns what is wrong with it, else empty. The secrets
  // never appear in what it returns.
  std::string load(const std::string& path);
  bool empty() const { return digests_.empty(); }
  // Whether secret is the tag's, compared in constant time (the digests of
  // the two, so that not even the length shows).
  bool accepts(const std::string& tag, const std::string& secret) const;

 private:
  std::map<std::string, std::string> digests_;  // tag -> digest of its secret
};
