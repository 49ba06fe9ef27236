// URL-safe base64 with padding (RFC 4648, section 5), over OpenSSL.
//
// Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <string>

std::string base64url_encode(const std::string& bytes);

// The decoded bytes, or nothing unless `text` is exactly what
// base64url_encode gives for them: other alphabets, white space, missing or
// misplaced padding and stray low bits are all refused.
std::optional<std::string> base64url_decode(const std::string& text);
