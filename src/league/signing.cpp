/*
 * Wraps libsodium's Ed25519 and BLAKE2b calls so that callers handle keys, signatures and digests
 * as hexadecimal strings. What comes in as hex passes through bytesOf, which insists on the exact
 * length, and results leave through hexOf. A malformed key or signature ends as nothing, an empty
 * string or false, depending on the function's return type. signingReady must have succeeded
 * before the rest is used, because libsodium needs sodium_init first.
 */
#include "league/signing.h"

#include <sodium.h>

#include <vector>

namespace {

std::string hexOf(const unsigned char* bytes, size_t length) {
  // sodium_bin2hex also writes a closing NUL, so 32 bytes need room for 65 characters; pop_back
  // then drops the NUL and leaves 64 digits.
  std::string hex(length * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, length);
  hex.pop_back();
  return hex;
}

// Exactly length bytes from hex digits, or nothing.
std::optional<std::vector<unsigned char>> bytesOf(const std::string& hex, size_t length) {
  if (hex.size() != length * 2) return std::nullopt;
  std::vector<unsigned char> bytes(length);
  size_t got = 0;
  // Without an end pointer, sodium_hex2bin fails on a character that is no hex digit instead of
  // stopping there.
  if (sodium_hex2bin(bytes.data(), length, hex.data(), hex.size(), nullptr, &got, nullptr) != 0 || got != length)
    return std::nullopt;
  return bytes;
}

}  // namespace

// sodium_init returns 1 when it has already run, so calling this again still gives true.
bool signingReady() { return sodium_init() >= 0; }

KeyPair newKeyPair() {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);
  KeyPair pair{hexOf(publicKey, sizeof publicKey), hexOf(secretKey, sizeof secretKey)};
  // Wipes the raw key from the stack with a call that the compiler may not drop, as it may a plain
  // memset.
  sodium_memzero(secretKey, sizeof secretKey);
  return pair;
}

std::optional<std::string> publicKeyOf(const std::string& secretKeyHex) {
  auto secret = bytesOf(secretKeyHex, crypto_sign_SECRETKEYBYTES);
  if (!secret) return std::nullopt;
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  // libsodium's secret key carries the public key in its second half, so this only copies it out.
  crypto_sign_ed25519_sk_to_pk(publicKey, secret->data());
  sodium_memzero(secret->data(), secret->size());
  return hexOf(publicKey, sizeof publicKey);
}

bool wellFormedPublicKey(const std::string& hex) { return bytesOf(hex, crypto_sign_PUBLICKEYBYTES).has_value(); }

std::string signatureHex(const std::string& message, const std::string& secretKeyHex) {
  auto secret = bytesOf(secretKeyHex, crypto_sign_SECRETKEYBYTES);
  // A malformed key gives an empty string, which callers must treat as failure.
  if (!secret) return {};
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret->data());
  sodium_memzero(secret->data(), secret->size());
  return hexOf(signature, sizeof signature);
}

bool signatureValid(const std::string& message, const std::string& signatureHex, const std::string& publicKeyHex) {
  auto signature = bytesOf(signatureHex, crypto_sign_BYTES);
  auto publicKey = bytesOf(publicKeyHex, crypto_sign_PUBLICKEYBYTES);
  if (!signature || !publicKey) return false;
  return crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), publicKey->data()) == 0;
}

std::string digestHex(const std::string& bytes) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                     nullptr, 0);
  return hexOf(digest, sizeof digest);
}
