#include "settings/base64url.h"

#include <algorithm>

#include <openssl/evp.h>

namespace {

const unsigned char* bytes_of(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::string base64url_encode(const std::string& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  // One byte more for the terminating NUL that EVP_EncodeBlock writes.
  text.push_back('\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes_of(bytes),
                                static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(n));
  std::replace(text.begin(), text.end(), '+', '-');
  std::replace(text.begin(), text.end(), '/', '_');
  return text;
}

std::optional<std::string> base64url_decode(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string standard = text;
  std::replace(standard.begin(), standard.end(), '-', '+');
  std::replace(standard.begin(), standard.end(), '_', '/');
  std::string bytes(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()), bytes_of(standard),
                                static_cast<int>(standard.size()));
  // EVP_DecodeBlock counts the padding as zero bytes and tolerates white
  // space and padding in odd places; encoding the result again and comparing
  // keeps only the canonical text.
  const size_t padding = text.size() - text.find_last_not_of('=') - 1;
  if (n < 0 || static_cast<size_t>(n) < padding) return std::nullopt;
  bytes.resize(static_cast<size_t>(n) - padding);
  if (base64url_encode(bytes) != text) return std::nullopt;
  return bytes;
}
