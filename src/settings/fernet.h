// Fernet: authenticated symmetric encryption of short texts (version 0x80).
//
// A token is 0x80, an 8-byte big-endian timestamp, a 16-byte IV, the
// AES-128-CBC ciphertext (PKCS#7) and an HMAC-SHA256 over all of that, the
// whole in URL-safe base64 with padding. The key's text form is the URL-safe
// base64 of 32 bytes: signing key, then encryption key.
//
// A Fernet object is immutable after construction; its methods may run on
// several threads at once. Nothing here touches a file.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

// The key text does not decode to exactly 32 bytes.
struct InvalidKey : std::runtime_error {
  InvalidKey() : std::runtime_error("chiave di cifratura non valida") {}
};

// The token is malformed, altered, or made under another key.
struct InvalidToken : std::runtime_error {
  InvalidToken() : std::runtime_error("token non valido") {}
};

using Iv = std::array<unsigned char, 16>;

class Fernet {
 public:
  // Throws InvalidKey. Refuses anything but canonical URL-safe base64:
  // no line break, no space, no missing padding.
  explicit Fernet(const std::string& key_text);
  ~Fernet();
  Fernet(const Fernet&) = default;
  Fernet& operator=(const Fernet&) = default;

  // 32 fresh random bytes as a key text of 44 characters.
  static std::string generate_key();

  // A token for `data` with the current time and a fresh random IV.
  std::string encrypt(const std::string& data) const;
  // The same with a given timestamp and IV, so that known tokens can be rebuilt.
  std::string encrypt_at(const std::string& data, std::uint64_t timestamp, const Iv& iv) const;

  // The bytes sealed in `token`, whatever its age. Throws InvalidToken.
  std::string decrypt(const std::string& token) const;

 private:
  std::array<unsigned char, 16> signing_key_;
  std::array<unsigned char, 16> encryption_key_;
};
