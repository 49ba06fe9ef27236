#include "settings/fernet.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "settings/base64url.h"

namespace {

constexpr unsigned char kVersion = 0x80;
constexpr size_t kIvOffset = 1 + 8;  // after version and timestamp
constexpr size_t kHeaderSize = kIvOffset + 16;
constexpr size_t kHmacSize = 32;
constexpr size_t kBlockSize = 16;

// OpenSSL's own text for the failure it has queued.
std::runtime_error openssl_error() {
  char text[256];
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return std::runtime_error(text);
}

const unsigned char* bytes_of(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

std::string hmac_sha256(const std::array<unsigned char, 16>& key, const std::string& data) {
  std::string mac(kHmacSize, '\0');
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytes_of(data), data.size(),
            reinterpret_cast<unsigned char*>(mac.data()), &size)) {
    throw openssl_error();
  }
  return mac;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext new_cipher_context() {
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw openssl_error();
  return ctx;
}

std::string aes128_cbc_encrypt(const std::array<unsigned char, 16>& key, const Iv& iv,
                               const std::string& plain) {
  CipherContext ctx = new_cipher_context();
  std::string out(plain.size() + kBlockSize, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  int n = 0;
  int last = 0;
  if (!EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) ||
      !EVP_EncryptUpdate(ctx.get(), dst, &n, bytes_of(plain), static_cast<int>(plain.size())) ||
      !EVP_EncryptFinal_ex(ctx.get(), dst + n, &last)) {
    throw openssl_error();
  }
  out.resize(static_cast<size_t>(n + last));
  return out;
}

// Throws InvalidToken when the padding is not valid PKCS#7.
std::string aes128_cbc_decrypt(const std::array<unsigned char, 16>& key, const unsigned char* iv,
                               const std::string& cipher) {
  CipherContext ctx = new_cipher_context();
  std::string out(cipher.size() + kBlockSize, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  int n = 0;
  int last = 0;
  if (!EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv) ||
      !EVP_DecryptUpdate(ctx.get(), dst, &n, bytes_of(cipher), static_cast<int>(cipher.size()))) {
    throw openssl_error();
  }
  if (!EVP_DecryptFinal_ex(ctx.get(), dst + n, &last)) {
    ERR_clear_error();
    throw InvalidToken();
  }
  out.resize(static_cast<size_t>(n + last));
  return out;
}

std::string big_endian(std::uint64_t value) {
  std::string out(8, '\0');
  for (int i = 7; i >= 0; --i, value >>= 8)
    out[static_cast<size_t>(i)] = static_cast<char>(value & 0xff);
  return out;
}

}  // namespace

Fernet::Fernet(const std::string& key_text) {
  std::optional<std::string> key = base64url_decode(key_text);
  if (!key || key->size() != signing_key_.size() + encryption_key_.size()) throw InvalidKey();
  std::copy(key->begin(), key->begin() + 16, signing_key_.begin());
  std::copy(key->begin() + 16, key->end(), encryption_key_.begin());
  OPENSSL_cleanse(key->data(), key->size());
}

Fernet::~Fernet() {
  OPENSSL_cleanse(signing_key_.data(), signing_key_.size());
  OPENSSL_cleanse(encryption_key_.data(), encryption_key_.size());
}

std::string Fernet::generate_key() {
  std::string key(32, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1) {
    throw openssl_error();
  }
  std::string text = base64url_encode(key);
  OPENSSL_cleanse(key.data(), key.size());
  return text;
}

std::string Fernet::encrypt(const std::string& data) const {
  Iv iv;
  if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) throw openssl_error();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return encrypt_at(data, static_cast<std::uint64_t>(seconds), iv);
}

std::string Fernet::encrypt_at(const std::string& data, std::uint64_t timestamp,
                               const Iv& iv) const {
  std::string token(1, static_cast<char>(kVersion));
  token += big_endian(timestamp);
  token.append(reinterpret_cast<const char*>(iv.data()), iv.size());
  token += aes128_cbc_encrypt(encryption_key_, iv, data);
  token += hmac_sha256(signing_key_, token);
  return base64url_encode(token);
}

std::string Fernet::decrypt(const std::string& token_text) const {
  std::optional<std::string> token = base64url_decode(token_text);
  if (!token || token->size() < kHeaderSize + kHmacSize ||
      static_cast<unsigned char>((*token)[0]) != kVersion) {
    throw InvalidToken();
  }
  const size_t signed_size = token->size() - kHmacSize;
  const std::string mac = hmac_sha256(signing_key_, token->substr(0, signed_size));
  if (CRYPTO_memcmp(mac.data(), token->data() + signed_size, kHmacSize) != 0) throw InvalidToken();
  const size_t cipher_size = signed_size - kHeaderSize;
  if (cipher_size == 0 || cipher_size % kBlockSize != 0) throw InvalidToken();
  return aes128_cbc_decrypt(encryption_key_, bytes_of(*token) + kIvOffset,
                            token->substr(kHeaderSize, cipher_size));
}
