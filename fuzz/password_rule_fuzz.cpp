// Fuzz target: the rule on the opening password, on any bytes the form sends.
//
// An accepted password must be what every reader takes whole: valid UTF-8,
// at most 127 bytes, no NUL and no control byte. A refusal must be a text
// the JSON reply can carry: non-empty, valid UTF-8, with no control byte
// (it may quote the password's characters).
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "protect/password_rule.h"

namespace {

// Strict UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
bool valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80                 ? 1
                         : c >= 0xC2 && c <= 0xDF ? 2
                         : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4
                                                  : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

bool has_control_byte(const std::string& text) {
  for (const unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string password(reinterpret_cast<const char*>(data), size);
  const auto refusal = password_refusal(password);
  if (!refusal) {
    FUZZ_CHECK(password.size() <= kMaxPasswordBytes);
    FUZZ_CHECK(valid_utf8(password));
    FUZZ_CHECK(!has_control_byte(password));
    return 0;
  }
  FUZZ_CHECK(!refusal->empty());
  FUZZ_CHECK(valid_utf8(*refusal));
  FUZZ_CHECK(!has_control_byte(*refusal));
  return 0;
}
