// UTF-8 validity of byte strings.
//
// Pure function; safe on any thread.
#pragma once

#include <string>

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_utf8(const std::string& bytes);
