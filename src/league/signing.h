#pragma once
// Ed25519 signatures (libsodium) for league packets, keys in hexadecimal,
// and the digest by which a packet merged once is known again.

#include <optional>
#include <string>

constexpr size_t kPublicKeyHexLength = 64;
constexpr size_t kSignatureHexLength = 128;

struct KeyPair {
  std::string publicKeyHex;
  std::string secretKeyHex;  // never written anywhere but the key file
};

// False when libsodium cannot start.
bool signingReady();
KeyPair newKeyPair();
// The public half of a secret key, or nothing when the key is malformed.
std::optional<std::string> publicKeyOf(const std::string& secretKeyHex);
bool wellFormedPublicKey(const std::string& hex);

std::string signatureHex(const std::string& message, const std::string& secretKeyHex);
bool signatureValid(const std::string& message, const std::string& signatureHex, const std::string& publicKeyHex);

// BLAKE2b-256 of the bytes, in hexadecimal.
std::string digestHex(const std::string& bytes);
